/*
 * Builds a real MediaPlayer around a fake audio player, with its store in a temporary folder and
 * its network on a loopback server. The constructor works from the bottom up, from store and boxes
 * through routes, client and settings to the player, since each stage uses the ones before it; the
 * destructor goes the other way. Tests fill the queue or set a state through the rig, which then
 * drains the event loop and forgets the recorded calls. What a test finds in the call list
 * afterwards comes from its own actions.
 */
#include "playback_rig.h"

#include "devuduv/devuduv.h"
#include "larder/larder.h"
#include "services/settings/settings_manager.h"
#include "support/event_loop.h"

#include <QBuffer>
#include <QImage>

namespace tunora::app::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// Finishes at once and drops its argument. The player is given this as the function that records a
// song, so playing in a test leaves no trace elsewhere.
Task<> recorded(devuduv::ItemMap) { co_return; }

// A square of artwork: two colours, from the video id, split on the
// diagonal.
QByteArray artwork(const QString& videoId) {
    // Both hues are brought into 0 to 359, the range fromHsv takes. A seed of 725 gives 725 % 360
    // = 5 for the first and 725 / 360 + 120 = 122 for the second.
    const uint seed = qHash(videoId);
    const QColor first = QColor::fromHsv(int(seed % 360), 170, 200);
    const QColor second = QColor::fromHsv(int((seed / 360 + 120) % 360), 200, 120);
    QImage image(225, 225, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // With a side of 225 the whole top row has the first colour, as x ends at 224, and in
            // the bottom row just the pixel at x = 0 has it.
            image.setPixelColor(x, y, x + y < image.width() ? first : second);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

PlaybackRig::PlaybackRig(bool serveArtwork) {
    // The store must have its folder before a box is opened, and before the client settings are
    // read from it below.
    larder::Larder().init(dir_.path());
    settingsBox_ = tunora::test::run(larder::Larder().openBox(u"SETTINGS"_s));
    favouritesBox_ = tunora::test::run(larder::Larder().openBox(u"FAVOURITES"_s));
    devuduv::ServiceConfig config;
    config.origin = service_.baseUrl().toString();
    HttpHeaders json;
    json.add("Content-Type", "application/json; charset=UTF-8");
    service_.on("POST", u"/youtubei/v1/player"_s,
                tunora::test::FakeRoute{
                    .status = 200,
                    .headers = json,
                    .body = R"({"videoDetails": {"videoId": "v", "title": "Found song", "author": "Someone"}})"});
    HttpHeaders png;
    png.add("Content-Type", "image/png");
    for (const char* id : {"a", "b", "c", "n", "p", "q"}) {
        if (!serveArtwork) {
            break;
        }
        // Matched by prefix, so the size suffix that songMap() adds, as in "a=w60-h60", still
        // finds the picture of "a". Ids outside this list have no artwork route.
        service_.onPrefix("GET", u"/art/"_s + QLatin1String(id),
                          tunora::test::FakeRoute{.status = 200, .headers = png, .body = artwork(QLatin1String(id))});
    }
    // Set before the config is moved into the client, which is the last use of it here.
    config.apiKey = u"test-key"_s;
    client_ = std::make_unique<devuduv::DEVuduv>(devuduv::YTConfig(u"VISITOR"_s, u"en"_s, u"IN"_s),
                                                 devuduv::YTClient::IdUpdate{}, devuduv::ClientSettings::fromLarder(),
                                                 std::move(config));
    settings_ = std::make_unique<services::SettingsManager>();
    // Turned off before the player exists, so the queue is not extended by fetched songs while a
    // test counts entries.
    settings_->setAutofetchSongs(false);
    auto fake = std::make_unique<services::test::RecordingAudioPlayer>();
    // The player takes ownership of the fake just below. This plain pointer stays valid as long as
    // player_ does and must not be deleted.
    audio_ = fake.get();
    services::MediaPlayer::Options options;
    // Makes a queue entry that carries the id, quality and item it was asked for, in place of a
    // stream that would have to be resolved.
    options.streamSource = [](QString videoId, QString quality, MediaItem item) -> AudioSourcePtr {
        return std::make_shared<services::test::StreamEntry>(std::move(videoId), std::move(quality), std::move(item));
    };
    // Gives back an empty handle and drops the callback, so nothing timed ever fires during a
    // test.
    options.startTimer = [](Milliseconds, std::function<void()>) { return std::shared_ptr<void>(); };
    player_ =
        std::make_unique<services::MediaPlayer>(std::move(fake), *settings_, *client_, recorded, std::move(options));
    tunora::test::drainEvents();
}

PlaybackRig::~PlaybackRig() {
    // The player holds references to the settings and the client, so it goes first. The drain lets
    // work it left in the event loop finish while both still exist, and the boxes close last
    // because the services may write to them until then.
    player_.reset();
    tunora::test::drainEvents();
    settings_.reset();
    client_.reset();
    tunora::test::run(favouritesBox_->close());
    tunora::test::run(settingsBox_->close());
}

Map PlaybackRig::songMap(const QString& videoId) const {
    Map song = services::test::songMap(videoId);
    // Replaces the kit's thumbnails with an address on the rig's own server, so a view that loads
    // it stays on the loopback.
    song.insert(u"thumbnails"_s, List{Map{{u"url"_s, service_.url(u"/art/"_s + videoId + u"=w60-h60"_s).toString()},
                                          {u"width"_s, 60},
                                          {u"height"_s, 60}}});
    return song;
}

void PlaybackRig::queue(const QStringList& videoIds, int index) {
    QList<Map> songs;
    for (const QString& id : videoIds) {
        songs.append(songMap(id));
    }
    queueSongs(songs, index);
}

void PlaybackRig::queueSongs(const QList<Map>& songs, int index) {
    for (const Map& song : songs) {
        // Each source is awaited before the next is asked for, so the queue keeps the order of the
        // list.
        audio_->addAudioSource(tunora::test::run(player_->getAudioSource(song)));
    }
    audio_->moveTo(index);
    tunora::test::drainEvents();
    // Cleared after the drain, so calls made late by the set-up are forgotten as well. The songs
    // are added to what is already queued; nothing is emptied first.
    audio_->calls.clear();
}

Value PlaybackRig::favourite(const QString& videoId) const { return favouritesBox_->get(videoId); }

void PlaybackRig::clear() {
    audio_->clearAudioSources();
    tunora::test::drainEvents();
    audio_->calls.clear();
}

void PlaybackRig::setState(const QString& processing, bool playing) {
    static const std::pair<const char*, ProcessingState> states[] = {{"idle", ProcessingState::idle},
                                                                     {"loading", ProcessingState::loading},
                                                                     {"buffering", ProcessingState::buffering},
                                                                     {"ready", ProcessingState::ready},
                                                                     {"completed", ProcessingState::completed}};
    // A name outside the table matches no row and leaves the player as it was.
    for (const auto& [name, state] : states) {
        if (processing == QLatin1String(name)) {
            if (playing) {
                // The playing flag is set before the processing state, so when the new state is
                // announced the flag already has its final value.
                audio_->play();
            } else {
                audio_->pause();
            }
            audio_->setProcessingState(state);
        }
    }
    tunora::test::drainEvents();
    audio_->calls.clear();
}

}  // namespace tunora::app::test
