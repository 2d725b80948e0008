#pragma once

// DEVuduvCubit: the holder of the music-service settings page. It reads the
// settings service (SettingsManager in sl()) and its stored settings, writes
// them through the service's setters, and asks the music-service
// client (DEVuduv in sl()) for a new visitor id when personalised content is
// switched.
//
// State (PageCubit's Success): the country and language rows (as positions
// in their tables), automatic fetching, the streaming and download quality
// (positions in [high, low]), "TRANSLATE_LYRICS" (off when absent) and
// "PERSONALISED_CONTENT" (on when absent). Each setter reaches the page
// through the listeners: the service's notification and any change of the
// "SETTINGS" box republish every field, as do changes made elsewhere (a
// restored backup, a new visitor id). Error when a service or the box is
// missing. Nothing publishes once the holder is closed.
//
// Personalised content: one visitor-id reset at a time (resetting is true
// while one runs and the page's switch is disabled, so two resets never
// race to store their ids). personalisedContentDone() tells the end of the
// flow, also when the reset failed: the value stays stored, the client
// keeps its id, and the failure is logged. A new id ends the flow only once
// "VISITOR_ID" in "SETTINGS" holds it (the client's callback stores it
// after the reset's own end), or after a deadline when it never comes.

#include "app/holders/page_cubit.h"
#include "platform/async/notifier.h"

#include <QStringList>

#include <memory>

namespace tunora::services {
class BoxFollower;
class SettingsManager;
}  // namespace tunora::services

namespace tunora::devuduv {
class DEVuduv;
}

namespace tunora::app {

class DEVuduvCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList locations READ locations CONSTANT)
    Q_PROPERTY(QStringList languages READ languages CONSTANT)
    Q_PROPERTY(QStringList audioQualities READ audioQualities CONSTANT)
    Q_PROPERTY(int location READ location NOTIFY stateChanged)
    Q_PROPERTY(int language READ language NOTIFY stateChanged)
    Q_PROPERTY(bool autofetchSongs READ autofetchSongs NOTIFY stateChanged)
    Q_PROPERTY(int streamingQuality READ streamingQuality NOTIFY stateChanged)
    Q_PROPERTY(int downloadQuality READ downloadQuality NOTIFY stateChanged)
    Q_PROPERTY(bool translateLyrics READ translateLyrics NOTIFY stateChanged)
    Q_PROPERTY(bool personalisedContent READ personalisedContent NOTIFY stateChanged)
    Q_PROPERTY(bool resetting READ resetting NOTIFY resettingChanged)

  public:
    explicit DEVuduvCubit(QObject* parent = nullptr);
    ~DEVuduvCubit() override;

    // The tables' names with the white space at both ends removed, and the
    // qualities' names in capitals (HIGH, LOW).
    QStringList locations() const;
    QStringList languages() const;
    QStringList audioQualities() const;

    int location() const { return location_; }
    int language() const { return language_; }
    bool autofetchSongs() const { return autofetchSongs_; }
    int streamingQuality() const { return streamingQuality_; }
    int downloadQuality() const { return downloadQuality_; }
    bool translateLyrics() const { return translateLyrics_; }
    bool personalisedContent() const { return personalisedContent_; }
    bool resetting() const { return resetting_; }

    // A position outside its table or list does nothing.
    Q_INVOKABLE void setLocation(int index);
    Q_INVOKABLE void setLanguage(int index);
    Q_INVOKABLE void setAutofetchSongs(bool on);
    Q_INVOKABLE void setStreamingQuality(int index);
    Q_INVOKABLE void setDownloadQuality(int index);
    Q_INVOKABLE void setTranslateLyrics(bool on);
    // Stores the value, then resets the visitor id; ignored while a reset
    // runs. Tells personalisedContentDone() at its end.
    Q_INVOKABLE void setPersonalisedContent(bool on);

    Task<> translateLyricsTask(bool on);
    Task<> personalisedContentTask(bool on);

  Q_SIGNALS:
    void resettingChanged();
    void personalisedContentDone();

  protected:
    void closing() override;

  private:
    void emitState();
    void stopListening();
    // Completes when the settings store `visitorId` as "VISITOR_ID", when
    // the deadline passes, or when the holder closes.
    Task<> visitorIdStored(Ticket ticket, QString visitorId);

    services::SettingsManager* settings_ = nullptr;
    devuduv::DEVuduv* client_ = nullptr;
    // Every change of the settings' box, stored settings included.
    std::unique_ptr<services::BoxFollower> storedFollower_;
    ChangeNotifier::Token settingsListener_ = 0;
    // Whether the services and the settings were there when it was made.
    bool opened_ = false;

    int location_ = -1;
    int language_ = -1;
    bool autofetchSongs_ = true;
    int streamingQuality_ = 0;
    int downloadQuality_ = 0;
    bool translateLyrics_ = false;
    bool personalisedContent_ = true;
    bool resetting_ = false;
};

}  // namespace tunora::app
