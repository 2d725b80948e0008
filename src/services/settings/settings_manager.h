#pragma once

// SettingsManager: the user's settings, held in memory for the rest of the
// program and kept in the "SETTINGS" box. A change notifier: every setter
// starts the box write, updates its field and notifies, in that order.
//
// Keys it reads, with the default a key takes when absent or when its stored
// value does not fit (a code no table row has, a position outside its list,
// a value of another kind):
//   "THEME_MODE"            position in [system, light, dark]   0
//   "LANGUAGE"              "value" of a languages() row        "en-IN"
//   "LOCATION"              "value" of a countries() row        "IN"
//   "AUTOFETCH_SONGS"       bool                                true
//   "STREAMING_QUALITY"     position in [high, low]             0
//   "DOWNLOAD_QUALITY"      position in [high, low]             0
//   "LOUDNESS_ENABLED"      bool                                false
//   "LOUDNESS_TARGET_GAIN"  number                              0.0
// The box holds other keys too, kept as stored rather than mirrored in
// fields (see "Stored settings" below); settings() and setSettings() carry
// them all.
//
// The fields mirror the box for these keys: read at construction and after
// a restore, and changed by each setter for its own key.
//
// Error contract: construction needs the open "SETTINGS" box (LarderError
// otherwise). Setters do not wait for their writes: a failed write is logged,
// the store rolls its memory back, and the field keeps the new value until
// the next restore. setSettings() fails with the first failed write.

#include "platform/async/notifier.h"
#include "platform/async/task.h"
#include "platform/value/value.h"
#include "services/core/box_follower.h"
#include "services/settings/name_value_tables.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tunora::larder {
class Box;
}

namespace tunora::services {

enum class ThemeMode { System, Light, Dark };
enum class AudioQuality { High, Low };

// "high" or "low": the quality text the byte-range source and the download
// manager take.
QString qualityName(AudioQuality quality);
// "AudioQuality.high" or "AudioQuality.low".
QString toString(AudioQuality quality);

// A setting that other parts read from the box as it is stored, checked
// before a value from outside (a backup) is stored and once more at
// start-up: "VISITOR_ID" (sent as a header with every request: the music
// client's rule, YTClient::visitorIdFault()), "LANGUAGE" and "LOCATION" (the
// request context's "hl" and "gl": a "value" of their table). What is wrong
// with `value` under `key`, in words for the log and a restore's result;
// nothing when it fits, and for every other key.
std::optional<QString> settingFault(const QString& key, const Value& value);

// One setting left out, and why.
struct SettingFault {
    QString key;
    QString fault;
};

// Removes from the open "SETTINGS" box every stored value that
// settingFault() refuses, so that it reads as never stored (a first start's
// default, a visitor id asked for anew), and gives what it removed. Before
// the client and the settings service are made. LarderError when the box is
// not open or the removal fails.
Task<std::vector<SettingFault>> removeUnfitSettings();

class SettingsManager : public ChangeNotifier {
  public:
    // Told after the language or the location has changed, once the box
    // holds the new value; the music-service client rebuilds its request
    // context from it (see settings/client_link.h).
    using ContextChange = std::function<void()>;

    static constexpr std::array<ThemeMode, 3> kThemeModes{ThemeMode::System, ThemeMode::Light,
                                                          ThemeMode::Dark};
    static constexpr std::array<AudioQuality, 2> kAudioQualities{AudioQuality::High,
                                                                 AudioQuality::Low};

    explicit SettingsManager(ContextChange onContextChange = {});

    ThemeMode themeMode() const { return themeMode_; }
    // Rows of countries() and languages() themselves, not copies: a screen
    // finds the selected row in the table by identity.
    const NameValueRow& location() const { return location_; }
    const NameValueRow& language() const { return language_; }
    bool autofetchSongs() const { return autofetchSongs_; }
    AudioQuality streamingQuality() const { return streamingQuality_; }
    AudioQuality downloadQuality() const { return downloadQuality_; }
    bool loudnessEnabled() const { return loudnessEnabled_; }
    double loudnessTargetGain() const { return loudnessTargetGain_; }

    void setStreamingQuality(AudioQuality quality);
    void setDownloadQuality(AudioQuality quality);
    void setAutofetchSongs(bool on);
    // `row` is a row of the table; its text "value" is stored. ProgramError
    // for a row without one.
    void setLanguage(const NameValueRow& row);
    void setLocation(const NameValueRow& row);

    // Stored settings: switches and values the pages and services read as
    // stored, not held in fields. Each getter reads the open box at the call;
    // each setter's write is complete when its task is (the store's error
    // reaches the caller, and the store rolls a failed write back). Neither
    // tells this manager's listeners: followStored() follows the box. They
    // need no manager, only the open box (LarderError otherwise).
    //   "TRANSLATE_LYRICS"         bool   false
    //   "PERSONALISED_CONTENT"     bool   true
    //   "PLAYBACK_HISTORY"         bool   true
    //   "SEARCH_HISTORY"           bool   true
    //   "APP_FOLDER"               text   nothing (the storage's own folder)
    //   "has_seen_support_dialog"  bool   false
    //   "VISITOR_ID"               text   empty
    // A value of another kind reads as the default.
    static bool translateLyrics();
    static Task<> setTranslateLyrics(bool on);
    static bool personalisedContent();
    static Task<> setPersonalisedContent(bool on);
    static bool playbackHistory();
    static Task<> setPlaybackHistory(bool on);
    static bool searchHistory();
    static Task<> setSearchHistory(bool on);
    static std::optional<QString> appFolder();
    static bool supportDialogShown();
    static Task<> setSupportDialogShown();
    static QString storedVisitorId();

    // A call after every change of the box (any key, this manager's own
    // included), or only of "APP_FOLDER", while the follower lives.
    // LarderError when the box is not open.
    static std::unique_ptr<BoxFollower> followStored(std::function<void()> changed);
    static std::unique_ptr<BoxFollower> followAppFolder(std::function<void()> changed);

    // The whole box as a new map, in key order (for a backup).
    Map settings() const;
    // Restores a backup's settings: every entry is stored as given, in order,
    // each write awaited; then the fields are read again, the request
    // context rebuilt and the listeners told once. A failed write ends the
    // writing (the entries before it stay stored), the fields are still read
    // again and told, and the failure reaches the caller.
    Task<> setSettings(Map entries);

  private:
    void init();
    void setQuality(AudioQuality& field, const QString& key, AudioQuality quality);
    void setRow(NameValueRow& field, const QString& key, const NameValueRow& row);

    std::shared_ptr<larder::Box> box_;
    ContextChange onContextChange_;

    ThemeMode themeMode_ = ThemeMode::System;
    NameValueRow location_;
    NameValueRow language_;
    bool autofetchSongs_ = true;
    AudioQuality streamingQuality_ = AudioQuality::High;
    AudioQuality downloadQuality_ = AudioQuality::High;
    bool loudnessEnabled_ = false;
    double loudnessTargetGain_ = 0.0;
};

}  // namespace tunora::services
