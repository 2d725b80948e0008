#include "app/pages/devuduv_settings/devuduv_cubit.h"

#include "app/registry/service_locator.h"
#include "devuduv/devuduv.h"
#include "services/settings/name_value_tables.h"
#include "services/settings/settings_manager.h"

#include <chrono>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

// How long the flow waits for the new visitor id to reach the store: a
// write that failed was logged by its writer and never comes.
constexpr std::chrono::milliseconds kVisitorIdStoreDeadline{10000};

QStringList namesOf(const List& table) {
    QStringList names;
    names.reserve(table.size());
    for (const Value& row : table) {
        names.append(row[u"name"_s].textOr(QString()).trimmed());
    }
    return names;
}

// The position of the row in its table: by identity, as the settings service
// hands out the table's own rows, else by its "value".
int positionOf(const List& table, const Map& row) {
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (table.at(i)[u"value"_s] == row.value(u"value"_s)) {
            return int(i);
        }
    }
    return -1;
}

int positionOf(services::AudioQuality quality) {
    for (std::size_t i = 0; i < services::SettingsManager::kAudioQualities.size(); ++i) {
        if (services::SettingsManager::kAudioQualities[i] == quality) {
            return int(i);
        }
    }
    return 0;
}

bool inRange(int index, qsizetype size) { return index >= 0 && index < size; }

}  // namespace

DEVuduvCubit::DEVuduvCubit(QObject* parent) : PageCubit("DEVuduvCubit", parent) {
    try {
        settings_ = &sl().get<services::SettingsManager>();
        client_ = &sl().get<devuduv::DEVuduv>();
        storedFollower_ = services::SettingsManager::followStored([this] { emitState(); });
        opened_ = true;
        settingsListener_ = settings_->addListener([this] { emitState(); });
    } catch (const std::exception& error) {
        stopListening();
        settings_ = nullptr;
        logFailure("opening the music-service settings", describe(error));
        publishError(describe(error));
        return;
    }
    emitState();
}

DEVuduvCubit::~DEVuduvCubit() { stopListening(); }

void DEVuduvCubit::closing() { stopListening(); }

void DEVuduvCubit::stopListening() {
    storedFollower_.reset();
    if (settings_ != nullptr && settingsListener_ != 0) {
        settings_->removeListener(settingsListener_);
        settingsListener_ = 0;
    }
}

QStringList DEVuduvCubit::locations() const { return namesOf(services::countries()); }

QStringList DEVuduvCubit::languages() const { return namesOf(services::languages()); }

QStringList DEVuduvCubit::audioQualities() const {
    QStringList names;
    for (const services::AudioQuality quality : services::SettingsManager::kAudioQualities) {
        names.append(services::qualityName(quality).toUpper());
    }
    return names;
}

void DEVuduvCubit::emitState() {
    if (isClosed() || settings_ == nullptr) {
        return;
    }
    try {
        location_ = positionOf(services::countries(), settings_->location());
        language_ = positionOf(services::languages(), settings_->language());
        autofetchSongs_ = settings_->autofetchSongs();
        streamingQuality_ = positionOf(settings_->streamingQuality());
        downloadQuality_ = positionOf(settings_->downloadQuality());
        translateLyrics_ = services::SettingsManager::translateLyrics();
        personalisedContent_ = services::SettingsManager::personalisedContent();
    } catch (const std::exception& error) {
        logFailure("reading the music-service settings", describe(error));
    }
    publishSuccess();
}

void DEVuduvCubit::setLocation(int index) {
    const List& table = services::countries();
    if (settings_ != nullptr && inRange(index, table.size())) {
        settings_->setLocation(table.at(index).toMap());
    }
}

void DEVuduvCubit::setLanguage(int index) {
    const List& table = services::languages();
    if (settings_ != nullptr && inRange(index, table.size())) {
        settings_->setLanguage(table.at(index).toMap());
    }
}

void DEVuduvCubit::setAutofetchSongs(bool on) {
    if (settings_ != nullptr) {
        settings_->setAutofetchSongs(on);
    }
}

void DEVuduvCubit::setStreamingQuality(int index) {
    const auto& qualities = services::SettingsManager::kAudioQualities;
    if (settings_ != nullptr && inRange(index, qsizetype(qualities.size()))) {
        settings_->setStreamingQuality(qualities[std::size_t(index)]);
    }
}

void DEVuduvCubit::setDownloadQuality(int index) {
    const auto& qualities = services::SettingsManager::kAudioQualities;
    if (settings_ != nullptr && inRange(index, qsizetype(qualities.size()))) {
        settings_->setDownloadQuality(qualities[std::size_t(index)]);
    }
}

Task<> DEVuduvCubit::translateLyricsTask(bool on) {
    if (!opened_) {
        co_return;
    }
    try {
        co_await services::SettingsManager::setTranslateLyrics(on);
    } catch (const std::exception& error) {
        logFailure("storing the lyrics translation", describe(error));
    }
}

Task<> DEVuduvCubit::personalisedContentTask(bool on) {
    if (!opened_ || client_ == nullptr || resetting_) {
        co_return;
    }
    const Ticket ticket = currentRequest();
    devuduv::DEVuduv* client = client_;
    resetting_ = true;
    Q_EMIT resettingChanged();
    try {
        co_await services::SettingsManager::setPersonalisedContent(on);
        const QString before = client->config().visitorData();
        co_await client->resetVisitorId();
        const QString after = client->config().visitorData();
        // The client hands a new id to its callback, which stores it on its
        // own time: the flow ends once "SETTINGS" holds it, so that nothing
        // reads the old id after the dialog has gone. An unchanged id (the
        // reset failed, or the service gave the same one) has nothing to
        // wait for.
        if (after != before && ticket.open()) {
            co_await visitorIdStored(ticket, after);
        }
    } catch (const std::exception& error) {
        logFailure("resetting the visitor id", describe(error));
    }
    if (!ticket.open()) {
        co_return;
    }
    resetting_ = false;
    Q_EMIT resettingChanged();
    Q_EMIT personalisedContentDone();
}

Task<> DEVuduvCubit::visitorIdStored(Ticket ticket, QString visitorId) {
    // Every change of the box republishes (the holder's own listener), so
    // each publish is a moment to look again.
    const auto deadline = std::chrono::steady_clock::now() + kVisitorIdStoreDeadline;
    while (services::SettingsManager::storedVisitorId() != visitorId) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            logFailure("storing the new visitor id", u"It was not stored in time"_s);
            co_return;
        }
        // A time-out is judged by the deadline above.
        co_await nextSignal(this, &PageCubit::published, left);
        if (!ticket.open()) {
            co_return;
        }
    }
}

void DEVuduvCubit::setTranslateLyrics(bool on) { start(translateLyricsTask(on), "storing the lyrics translation"); }

void DEVuduvCubit::setPersonalisedContent(bool on) {
    start(personalisedContentTask(on), "switching personalised content");
}

}  // namespace tunora::app
