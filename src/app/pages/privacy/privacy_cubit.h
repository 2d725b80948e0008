#pragma once

// PrivacyCubit: the holder of the privacy page. It reads the two history
// switches of the settings (SettingsManager's stored "PLAYBACK_HISTORY" and
// "SEARCH_HISTORY"; on when absent) once, when it is made, writes them when
// flipped and deletes the play history and the search history (SearchHistory)
// on request.
//
// States (PageCubit's): Success with the two switches and the last action
// to report once (lastAction: none, playback deleted, search deleted; every
// publish but a delete's clears it, so each delete reports once); Error
// when the settings cannot be read.
//
// A write or a clear that fails publishes what the store holds (the store
// rolls a failed write back) without a last action: the page shows no
// "Deleted" message for a history that may still be there. Nothing
// publishes once the holder is closed, also not the answer of a confirm
// sheet that outlives the page.

#include "app/holders/page_cubit.h"

#include <memory>

namespace tunora::app {

class PrivacyCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool playbackHistory READ playbackHistory NOTIFY stateChanged)
    Q_PROPERTY(bool searchHistory READ searchHistory NOTIFY stateChanged)
    Q_PROPERTY(Action lastAction READ lastAction NOTIFY stateChanged)

  public:
    enum class Action { None, PlaybackDeleted, SearchDeleted };
    Q_ENUM(Action)

    explicit PrivacyCubit(QObject* parent = nullptr);

    bool playbackHistory() const { return playbackHistory_; }
    bool searchHistory() const { return searchHistory_; }
    Action lastAction() const { return lastAction_; }

    // "PrivacyAction.playbackDeleted" and the like.
    static QString actionName(Action action);

    Task<> setPlaybackHistory(bool on);
    Task<> setSearchHistory(bool on);
    Task<> clearPlaybackHistoryTask();
    Task<> clearSearchHistoryTask();

    // The page's actions, started without waiting.
    Q_INVOKABLE void togglePlaybackHistory(bool on);
    Q_INVOKABLE void toggleSearchHistory(bool on);
    Q_INVOKABLE void clearPlaybackHistory();
    Q_INVOKABLE void clearSearchHistory();
    // The confirm sheet with the history's message; a Yes clears it.
    Q_INVOKABLE void confirmClearPlaybackHistory();
    Q_INVOKABLE void confirmClearSearchHistory();
    Q_INVOKABLE void consumeAction();

  private:
    // One of the settings' stored history switches.
    Task<> setSwitch(Task<> (*store)(bool), bool on);
    Task<> clear(Task<> (*clearHistory)(), Action done);
    Task<> confirmThenClear(QString message, bool playback);
    // Reads both switches from the box; a box that cannot be read keeps
    // the values shown.
    void readSwitches();
    void publish(Action action);

    // Whether the settings could be read when it was made.
    bool opened_ = false;
    bool playbackHistory_ = true;
    bool searchHistory_ = true;
    Action lastAction_ = Action::None;
};

}  // namespace tunora::app
