/*
 * Holds two stored history switches and runs the deletion of two histories. The page's actions
 * start tasks; both switches go through setSwitch() and both deletions through clear(), told apart
 * by the function pointer they pass. After its wait such a task checks its ticket, reads the
 * switches again and publishes what is stored. opened_ gates these tasks, so a page whose settings
 * could not be read writes and deletes nothing.
 */
#include "app/pages/privacy/privacy_cubit.h"

#include "app/windows/modals.h"
#include "generated/l10n/s.h"
#include "services/history/add_history.h"
#include "services/history/search_history.h"
#include "services/settings/settings_manager.h"

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

PrivacyCubit::PrivacyCubit(QObject* parent) : PageCubit("PrivacyCubit", parent) {
    try {
        playbackHistory_ = services::SettingsManager::playbackHistory();
        searchHistory_ = services::SettingsManager::searchHistory();
        // Last in the block, so a throw from either getter leaves it false. The first read is done
        // here and not by readSwitches(), which logs a failure without publishing Error.
        opened_ = true;
    } catch (const std::exception& error) {
        logFailure("opening the privacy page", describe(error));
        publishError(describe(error));
        return;
    }
    readSwitches();
    publish(Action::None);
}

QString PrivacyCubit::actionName(Action action) {
    switch (action) {
        case Action::PlaybackDeleted: return u"PrivacyAction.playbackDeleted"_s;
        case Action::SearchDeleted: return u"PrivacyAction.searchDeleted"_s;
        // Named instead of a default, so a compiler can warn when an action is added without a
        // name.
        case Action::None: break;
    }
    return {};
}

void PrivacyCubit::readSwitches() {
    if (!opened_) {
        return;
    }
    try {
        playbackHistory_ = services::SettingsManager::playbackHistory();
        searchHistory_ = services::SettingsManager::searchHistory();
    } catch (const std::exception& error) {
        logFailure("reading the history switches", describe(error));
    }
}

// lastAction_ is set before the publish, since the property notifies through stateChanged. Passing
// None is what clears an action already reported.
void PrivacyCubit::publish(Action action) {
    if (isClosed()) {
        return;
    }
    lastAction_ = action;
    publishSuccess();
}

Task<> PrivacyCubit::setSwitch(Task<> (*store)(bool), bool on) {
    if (!opened_) {
        co_return;
    }
    // Taken before the wait, because the page can close while the store is writing.
    const Ticket ticket = currentRequest();
    // A failed write is logged and not rethrown, so the code below still publishes and a flipped
    // switch on the page returns to the stored value.
    try {
        co_await store(on);
    } catch (const std::exception& error) {
        logFailure("storing a history switch", describe(error));
    }
    if (!ticket.open()) {
        co_return;
    }
    // What the box holds now: the new value, or the old one after a write
    // the store rolled back.
    readSwitches();
    publish(Action::None);
}

Task<> PrivacyCubit::setPlaybackHistory(bool on) {
    return setSwitch(&services::SettingsManager::setPlaybackHistory, on);
}

Task<> PrivacyCubit::setSearchHistory(bool on) { return setSwitch(&services::SettingsManager::setSearchHistory, on); }

Task<> PrivacyCubit::clear(Task<> (*clearHistory)(), Action done) {
    if (!opened_) {
        co_return;
    }
    const Ticket ticket = currentRequest();
    // Becomes true only when the deletion has completed. If clearHistory() throws, it stays false
    // and None is published in place of done.
    bool cleared = false;
    try {
        co_await clearHistory();
        cleared = true;
    } catch (const std::exception& error) {
        logFailure("deleting a history", describe(error));
    }
    if (!ticket.open()) {
        co_return;
    }
    readSwitches();
    publish(cleared ? done : Action::None);
}

Task<> PrivacyCubit::clearPlaybackHistoryTask() { return clear(&services::clearPlayHistory, Action::PlaybackDeleted); }

Task<> PrivacyCubit::clearSearchHistoryTask() { return clear(&services::SearchHistory::clear, Action::SearchDeleted); }

// The message is taken by value because the coroutine outlasts the call that made the text. The
// ticket dates from before the sheet opened, so it covers the whole time the user takes to answer.
Task<> PrivacyCubit::confirmThenClear(QString message, bool playback) {
    const Ticket ticket = currentRequest();
    const bool yes = co_await Modals::instance().showConfirmBottomModal(std::move(message));
    // A sheet answered after the page went deletes nothing.
    if (!yes || !ticket.open()) {
        co_return;
    }
    // The task started here takes a ticket of its own, so a page closed during the deletion is
    // noticed there.
    if (playback) {
        co_await clearPlaybackHistoryTask();
    } else {
        co_await clearSearchHistoryTask();
    }
}

void PrivacyCubit::togglePlaybackHistory(bool on) {
    start(setPlaybackHistory(on), "storing the playback history switch");
}

void PrivacyCubit::toggleSearchHistory(bool on) { start(setSearchHistory(on), "storing the search history switch"); }

void PrivacyCubit::clearPlaybackHistory() { start(clearPlaybackHistoryTask(), "deleting the playback history"); }

void PrivacyCubit::clearSearchHistory() { start(clearSearchHistoryTask(), "deleting the search history"); }

void PrivacyCubit::confirmClearPlaybackHistory() {
    // The flag picks the history to delete and must match the message: true for playback, false
    // for search.
    start(confirmThenClear(l10n::S().Delete_Playback_History_Confirm_Message(), true), "deleting the playback history");
}

void PrivacyCubit::confirmClearSearchHistory() {
    start(confirmThenClear(l10n::S().Delete_Search_History_Confirm_Message(), false), "deleting the search history");
}

void PrivacyCubit::consumeAction() { publish(Action::None); }

}  // namespace tunora::app
