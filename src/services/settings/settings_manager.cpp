/*
 * Keeps the user's settings in the "SETTINGS" box, with part of them mirrored in fields of a
 * change notifier. init() fills the fields at construction and after a restore, putting a default
 * where a stored value does not fit. A setter for a mirrored setting writes the box, changes its
 * field and then notifies, while the static accessors go to the box at each call and touch no
 * field. removeUnfitSettings() uses settingFault() to clear stored values the client could not
 * use, so it has to run before the manager and the client are made.
 */
#include "services/settings/settings_manager.h"

#include "devuduv/client/client.h"
#include "larder/larder.h"
#include "services/core/service_support.h"

#include <cmath>
#include <exception>
#include <utility>

namespace tunora::services {

using namespace Qt::Literals::StringLiterals;

namespace {

// These texts are the names under which values are stored: if one changes, what was saved under
// the old name is no longer found and the setting falls back to its default.
const QString kThemeMode = u"THEME_MODE"_s;
const QString kLanguage = u"LANGUAGE"_s;
const QString kLocation = u"LOCATION"_s;
const QString kAutofetchSongs = u"AUTOFETCH_SONGS"_s;
const QString kStreamingQuality = u"STREAMING_QUALITY"_s;
const QString kDownloadQuality = u"DOWNLOAD_QUALITY"_s;
const QString kLoudnessEnabled = u"LOUDNESS_ENABLED"_s;
const QString kLoudnessTargetGain = u"LOUDNESS_TARGET_GAIN"_s;
const QString kVisitorId = u"VISITOR_ID"_s;
const QString kSettingsBox = u"SETTINGS"_s;
const QString kTranslateLyrics = u"TRANSLATE_LYRICS"_s;
const QString kPersonalisedContent = u"PERSONALISED_CONTENT"_s;
const QString kPlaybackHistory = u"PLAYBACK_HISTORY"_s;
const QString kSearchHistory = u"SEARCH_HISTORY"_s;
const QString kAppFolder = u"APP_FOLDER"_s;
const QString kSupportDialogShown = u"has_seen_support_dialog"_s;

bool storedFlag(const QString& key, bool fallback) {
    return boolSetting(*larder::Larder().box(kSettingsBox), key, fallback);
}

// The box is looked up before the task starts: a box that is not open fails
// the call itself, as the getters do.
Task<> putInto(std::shared_ptr<larder::Box> box, QString key, Value value) {
    // The coroutine owns the box handle, key and value, so the write does not depend on the
    // caller's arguments staying alive.
    co_await box->put(std::move(key), std::move(value));
}

Task<> storeValue(const QString& key, Value value) {
    return putInto(larder::Larder().box(kSettingsBox), key, std::move(value));
}

// The words leave out the key, which SettingFault carries beside them: an unlisted text under
// "LOCATION" gives "is no country code of the table".
std::optional<QString> rowFault(const List& table, const Value& value, const char16_t* what) {
    if (!value.isText()) {
        return u"is a "_s + value.typeName() + u", not a "_s + QString::fromUtf16(what);
    }
    if (findRow(table, value).isNull()) {
        return u"is no "_s + QString::fromUtf16(what) + u" of the table"_s;
    }
    return std::nullopt;
}

// The row of the stored code, else the default row (which both tables have).
NameValueRow rowSetting(const larder::Box& box, const QString& key, const List& table,
                        const char16_t* fallback) {
    Value row = findRow(table, box.get(key));
    if (row.isNull()) {
        row = findRow(table, QString::fromUtf16(fallback));
    }
    return row.toMap();
}

template <typename T, std::size_t N>
T listSetting(const larder::Box& box, const QString& key, const std::array<T, N>& list) {
    // N is the exclusive bound for the position. A stored 2 picks Dark from kThemeModes, but is
    // outside the two entries of kAudioQualities and so gives the first, High.
    return list[positionSetting(box, key, qsizetype(N)).value_or(0)];
}

}  // namespace

std::optional<QString> settingFault(const QString& key, const Value& value) {
    if (key == kVisitorId) {
        if (!value.isText()) {
            return u"is a "_s + value.typeName() + u", not text"_s;
        }
        return devuduv::YTClient::visitorIdFault(value.toText());
    }
    if (key == kLanguage) {
        return rowFault(languages(), value, u"language tag");
    }
    if (key == kLocation) {
        return rowFault(countries(), value, u"country code");
    }
    return std::nullopt;
}

Task<std::vector<SettingFault>> removeUnfitSettings() {
    const std::shared_ptr<larder::Box> box = larder::Larder().box(u"SETTINGS"_s);
    std::vector<SettingFault> removed;
    std::vector<larder::Key> keys;
    for (const QString& key : {kVisitorId, kLanguage, kLocation}) {
        // An absent key is skipped because it is no fault, while settingFault() refuses anything
        // that is not text.
        if (!box->containsKey(key)) {
            continue;
        }
        if (std::optional<QString> fault = settingFault(key, box->get(key))) {
            removed.push_back({key, std::move(*fault)});
            keys.emplace_back(key);
        }
    }
    // The unfit keys go in one call, and a box with nothing to remove is not written to at all.
    if (!keys.empty()) {
        co_await box->deleteAll(std::move(keys));
    }
    co_return removed;
}

QString qualityName(AudioQuality quality) {
    return quality == AudioQuality::High ? u"high"_s : u"low"_s;
}

QString toString(AudioQuality quality) { return u"AudioQuality."_s + qualityName(quality); }

SettingsManager::SettingsManager(ContextChange onContextChange)
    : box_(larder::Larder().box(u"SETTINGS"_s)), onContextChange_(std::move(onContextChange)) {
    // Only reads: neither the hook nor a listener is called during construction.
    init();
}

void SettingsManager::init() {
    const larder::Box& box = *box_;
    themeMode_ = listSetting(box, kThemeMode, kThemeModes);
    language_ = rowSetting(box, kLanguage, languages(), kDefaultLanguage);
    autofetchSongs_ = boolSetting(box, kAutofetchSongs, true);
    location_ = rowSetting(box, kLocation, countries(), kDefaultLocation);
    streamingQuality_ = listSetting(box, kStreamingQuality, kAudioQualities);
    downloadQuality_ = listSetting(box, kDownloadQuality, kAudioQualities);
    loudnessEnabled_ = boolSetting(box, kLoudnessEnabled, false);
    const Value gain = box.get(kLoudnessTargetGain);
    // A stored NaN or infinity counts as unfit, like a value that is not a number, so the gain
    // readers get is finite.
    loudnessTargetGain_ = gain.isNumber() && std::isfinite(gain.toDouble()) ? gain.toDouble() : 0.0;
}

// The stored int is the enumerator's own number, which init() reads back as a position in
// kAudioQualities, so enum and array must keep the same order: Low is stored as 1, and
// kAudioQualities[1] is Low. `field` must be the member that mirrors `key`.
void SettingsManager::setQuality(AudioQuality& field, const QString& key, AudioQuality quality) {
    // The store changes its memory before put() returns; the append is not waited for.
    detach(box_->put(key, static_cast<int>(quality)), "settings write");
    field = quality;
    notifyListeners();
}

void SettingsManager::setStreamingQuality(AudioQuality quality) {
    setQuality(streamingQuality_, kStreamingQuality, quality);
}

void SettingsManager::setDownloadQuality(AudioQuality quality) {
    setQuality(downloadQuality_, kDownloadQuality, quality);
}

void SettingsManager::setAutofetchSongs(bool on) {
    detach(box_->put(kAutofetchSongs, on), "settings write");
    autofetchSongs_ = on;
    notifyListeners();
}

void SettingsManager::setRow(NameValueRow& field, const QString& key, const NameValueRow& row) {
    // Checked before anything changes, so a refused row leaves box, field and client context as
    // they were.
    const Value& value = row.value(u"value"_s);
    if (!value.isText()) {
        throw ProgramError(u"A setting row without a text value for "_s + key);
    }
    detach(box_->put(key, value), "settings write");
    field = row;
    // The box already holds the new value, from which the client rebuilds its context. The hook
    // runs before the listeners, so that one of them asking the client meets the new language or
    // location.
    if (onContextChange_) {
        onContextChange_();
    }
    notifyListeners();
}

void SettingsManager::setLanguage(const NameValueRow& row) { setRow(language_, kLanguage, row); }

void SettingsManager::setLocation(const NameValueRow& row) { setRow(location_, kLocation, row); }

Map SettingsManager::settings() const {
    const larder::BoxMap entries = box_->toMap();
    Map map = Map::withCapacity(qsizetype(entries.size()));
    for (const auto& [key, value] : entries) {
        map.insert(key.toString(), value);
    }
    return map;
}

Task<> SettingsManager::setSettings(Map entries) {
    std::exception_ptr error;
    try {
        // While a write is awaited the fields still hold their earlier values; init() brings them
        // up to date after the last write.
        for (const Map::Entry& entry : entries) {
            Task<> write = box_->put(entry.first, entry.second);
            co_await std::move(write);
        }
    } catch (...) {
        // The entries before the failed one are stored: the fields still
        // follow the box.
        error = std::current_exception();
    }
    // Read the restored values first, so that listeners see them.
    init();
    if (onContextChange_) {
        onContextChange_();
    }
    notifyListeners();
    // Thrown only now, so that a failed restore still leaves fields, client context and listeners
    // in step with what was stored.
    if (error) {
        std::rethrow_exception(error);
    }
}

bool SettingsManager::translateLyrics() { return storedFlag(kTranslateLyrics, false); }

Task<> SettingsManager::setTranslateLyrics(bool on) { return storeValue(kTranslateLyrics, on); }

bool SettingsManager::personalisedContent() { return storedFlag(kPersonalisedContent, true); }

Task<> SettingsManager::setPersonalisedContent(bool on) {
    return storeValue(kPersonalisedContent, on);
}

bool SettingsManager::playbackHistory() { return storedFlag(kPlaybackHistory, true); }

Task<> SettingsManager::setPlaybackHistory(bool on) { return storeValue(kPlaybackHistory, on); }

bool SettingsManager::searchHistory() { return storedFlag(kSearchHistory, true); }

Task<> SettingsManager::setSearchHistory(bool on) { return storeValue(kSearchHistory, on); }

std::optional<QString> SettingsManager::appFolder() {
    const Value stored = larder::Larder().box(kSettingsBox)->get(kAppFolder);
    return stored.isText() ? std::optional<QString>(stored.toText()) : std::nullopt;
}

bool SettingsManager::supportDialogShown() { return storedFlag(kSupportDialogShown, false); }

Task<> SettingsManager::setSupportDialogShown() { return storeValue(kSupportDialogShown, true); }

QString SettingsManager::storedVisitorId() {
    const Value stored = larder::Larder().box(kSettingsBox)->get(kVisitorId);
    return stored.isText() ? stored.toText() : QString();
}

std::unique_ptr<BoxFollower> SettingsManager::followStored(std::function<void()> changed) {
    return std::make_unique<BoxFollower>(kSettingsBox, std::move(changed));
}

std::unique_ptr<BoxFollower> SettingsManager::followAppFolder(std::function<void()> changed) {
    return std::make_unique<BoxFollower>(kSettingsBox, std::move(changed),
                                         std::vector<QString>{kAppFolder});
}

}  // namespace tunora::services
