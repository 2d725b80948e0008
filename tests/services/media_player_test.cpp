// The playback service against a recording fake of the audio player and the
// fake music service.

#include "services/media_player/media_player.h"

#include "devuduv/devuduv.h"
#include "platform/json/json.h"
#include "services/settings/settings_manager.h"
#include "services/storage/file_storage.h"

#include "services_test_kit.h"
#include "support/event_loop.h"
#include "support/log_capture.h"
#include "support/media_player_kit.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

namespace tunora::services {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using test::idsOf;
using test::RecordingAudioPlayer;
using test::songList;
using test::songMap;
using tunora::test::drainEvents;
using tunora::test::run;
using tunora::test::runUntil;

// Builds the string lists that the fake's queue, its call log and the recorded ids are compared
// with. Order counts in those comparisons, and an empty list of names gives an empty QStringList,
// which stands for "nothing happened".
QStringList ids(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* name : names) {
        out << QString::fromLatin1(name);
    }
    return out;
}

// s0, s1, …
QStringList numbered(int count, const char* prefix = "s") {
    // The prefix comes before a zero-based index, so numbered(3) is s0, s1, s2 and the number in
    // an id is also its place in a fresh queue. A count of 0 gives an empty list, which the empty
    // playAll case relies on.
    QStringList out;
    for (int i = 0; i < count; ++i) {
        out << QString::fromLatin1(prefix) + QString::number(i);
    }
    return out;
}

// A test calls start() first: until then there is no service, and audio is null. The service owns
// the fake player, while the fixture keeps a plain pointer to it, to set player states by hand and
// to read the calls it received. State changes reach the service through the event loop, so tests
// call drainEvents() between a change and the check of its effect.
class MediaPlayerTest : public test::ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        client = makeClient();
    }

    void TearDown() override {
        // The service was built over *settings and *client, so it goes first. The events it left
        // behind are then run while both still exist, and only after that are they released.
        service_.reset();
        drainEvents();
        settings.reset();
        client.reset();
        ServicesTest::TearDown();
    }

    // Makes the service over a new fake and lets its set-up run. Follow-up
    // songs are off unless asked for, so the queues stay as the calls make
    // them.
    MediaPlayer& start(bool autofetch = false) {
        settings = std::make_unique<SettingsManager>();
        settings->setAutofetchSongs(autofetch);
        auto fake = std::make_unique<RecordingAudioPlayer>();
        // The pointer has to be taken before the fake is moved into the service. It stays valid
        // only as long as that service lives, and each further start() points it at a new fake.
        audio = fake.get();
        MediaPlayer::Options options;
        // The entry merely keeps the id and the quality it was asked for, so nothing is resolved
        // over the network and a test can read back what the service chose.
        options.streamSource = [](QString videoId, QString quality,
                                  MediaItem item) -> AudioSourcePtr {
            return std::make_shared<test::StreamEntry>(std::move(videoId), std::move(quality),
                                                       std::move(item));
        };
        // No timer runs. The tick is kept so that a test can fire it by calling statsTick() at an
        // exact moment, and the interval is kept for the check of the ten seconds. The empty
        // handle means that there is nothing to stop.
        options.startTimer = [this](Milliseconds interval, std::function<void()> tick) {
            timerInterval = interval;
            statsTick = std::move(tick);
            return std::shared_ptr<void>();
        };
        service_ = std::make_unique<MediaPlayer>(
            std::move(fake), *settings, *client,
            [this](devuduv::ItemMap song) -> Task<> {
                // The lambda is a plain function and not a coroutine: the id is appended as soon
                // as the service calls it, whether or not the returned task is awaited later. The
                // order in the list is therefore the order of the calls.
                recorded << song[u"videoId"_s].toText();
                return finished();
            },
            std::move(options));
        drainEvents();
        return *service_;
    }
    static Task<> finished() { co_return; }

    MediaPlayer& player() { return *service_; }

    // A queue of these songs in the fake, at `index`, with the service
    // caught up and the records and calls so far forgotten.
    void queue(const QStringList& videoIds, std::optional<int> index = 0) {
        // Entries are made by the service's own getAudioSource, so they carry the same tags as
        // those in real use, but they go straight into the fake. They are appended to what it
        // already holds; a test that wants a fresh queue clears the old one first.
        for (const QString& id : videoIds) {
            audio->addAudioSource(run(player().getAudioSource(songMap(id))));
        }
        audio->moveTo(index);
        // The service reacts to the new queue before the logs are cleared. Cleared earlier, they
        // would pick up its reactions, and the exact comparisons in the tests would see calls,
        // plays or requests that belong to the set-up.
        drainEvents();
        audio->calls.clear();
        recorded.clear();
        service.clearRequests();
    }

    void answerNext(const QStringList& videoIds) {
        answer(u"next"_s, test::watchNextAnswer(videoIds));
    }
    // The bodies posted to an endpoint.
    std::vector<Value> posted(const QString& endpoint) const {
        // Bodies come in the order in which the requests arrived, counted from the last
        // clearRequests(), which queue() also calls. A size of 1 therefore means one request since
        // the set-up.
        std::vector<Value> bodies;
        for (const auto& request : service.requestsTo(u"/youtubei/v1/"_s + endpoint)) {
            bodies.push_back(parseJson(QByteArrayView(request.body)));
        }
        return bodies;
    }

    std::unique_ptr<devuduv::DEVuduv> client;
    std::unique_ptr<SettingsManager> settings;
    RecordingAudioPlayer* audio = nullptr;
    QStringList recorded;
    Milliseconds timerInterval{0};
    std::function<void()> statsTick;

  private:
    // Declared after the client and the settings, so that it is destroyed before them even without
    // the explicit order in TearDown().
    std::unique_ptr<MediaPlayer> service_;
};

TEST(MediaItemOf, ASongMapBecomesItsMediaItem) {
    struct Case {
        const char* name;
        const char* song;
        QString title;
        std::optional<QString> album, artist, art;
    };
    // The artwork comes from the first thumbnail, with its size rewritten: x=w60-h60-l90 becomes
    // x=w225-h225-l90, the rest of the suffix kept, while a URL without a size stays as it is. An
    // empty artist list gives an empty string but a missing one gives no artist at all, and a
    // missing title becomes "Title".
    const Case cases[] = {
        {"every key",
         R"({"videoId": "v1", "title": "Song", "album": {"name": "Album", "id": "MPRE"},
             "artists": [{"name": "A"}, {"name": "B"}],
             "thumbnails": [{"url": "https://lh3/x=w60-h60-l90"}, {"url": "https://lh3/y=w120-h120"}]})",
         u"Song"_s, u"Album"_s, u"A,B"_s, u"https://lh3/x=w225-h225-l90"_s},
        {"no title, album or artists",
         R"({"videoId": "v1", "thumbnails": [{"url": "https://t/1.jpg"}]})", u"Title"_s,
         std::nullopt, std::nullopt, u"https://t/1.jpg"_s},
        // Artwork is optional: such a song is still queued.
        {"no thumbnails", R"({"videoId": "v1", "title": "Song", "artists": []})", u"Song"_s,
         std::nullopt, u""_s, std::nullopt},
        {"empty thumbnails", R"({"videoId": "v1", "title": "Song", "thumbnails": []})", u"Song"_s,
         std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Map song = test::json(c.song).toMap();
        const MediaItem item = mediaItemOf(song);
        EXPECT_EQ(item.id, u"v1"_s);
        EXPECT_EQ(item.title, c.title);
        EXPECT_EQ(item.album, c.album);
        EXPECT_EQ(item.artist, c.artist);
        // Presence is compared on its own first. The text is then compared only if both sides have
        // one, so a mismatch is reported as a failure instead of reading an empty optional.
        EXPECT_EQ(item.artUri.has_value(), c.art.has_value());
        if (c.art && item.artUri) {
            EXPECT_EQ(item.artUri->toString(), *c.art);
        }
        EXPECT_TRUE(item.playable);
        // The whole song map travels along in the extras, unchanged, so keys that have no field in
        // the media item are not lost.
        EXPECT_TRUE(item.extras.toMap().identical(song));
    }
    // The id is the one key an item cannot do without. A number is refused just like a missing id;
    // it is not turned into the text "7".
    EXPECT_THROW(mediaItemOf(test::json(R"({"title": "No id"})").toMap()), ProgramError);
    EXPECT_THROW(mediaItemOf(test::json(R"({"videoId": 7})").toMap()), ProgramError);
}

TEST_F(MediaPlayerTest, ADownloadedSongPlaysFromItsFileWhileTheFileIsThere) {
    start();
    tunora::test::TempDir dir;
    run(FileStorage::initialise(dir.path()));
    const QString music = dir.path() + u"/Tunora/Music"_s;
    // The temporary QFile creates an empty file and closes it at the end of the statement. This
    // has to come before the next line, because canonicalFilePath() gives an empty string for a
    // file that does not exist.
    QFile(music + u"/song.m4a"_s).open(QIODevice::WriteOnly);
    const QString file = QFileInfo(music + u"/song.m4a"_s).canonicalFilePath();
    const QString outside = dir.file(u"outside.m4a"_s);
    QFile(outside).open(QIODevice::WriteOnly);
    // By name the link lies in the music folder, but its target does not. A check of the path text
    // alone would accept it, so this case needs the link to be resolved.
    QFile::link(outside, music + u"/link.m4a"_s);
    QDir().mkpath(music + u"/folder.m4a"_s);
    struct Case {
        const char* name;
        QString status;
        QString path;
        bool local;
    };
    // Both the status and the place have to be right for a local entry. The climbing path goes
    // from Tunora/Music two levels up and lands on outside.m4a, which really exists: it is turned
    // down for where it is, not for being missing. The folder exists too, and inside the music
    // folder, but is not a file.
    const Case cases[] = {
        {"downloaded", u"DOWNLOADED"_s, file, true},
        {"downloaded, file gone", u"DOWNLOADED"_s, music + u"/gone.m4a"_s, false},
        // A path outside the music folder is never opened, however named.
        {"a file outside the music folder", u"DOWNLOADED"_s, outside, false},
        {"through a link out of the folder", u"DOWNLOADED"_s, music + u"/link.m4a"_s, false},
        {"climbing out with ..", u"DOWNLOADED"_s, music + u"/../../outside.m4a"_s, false},
        {"a folder", u"DOWNLOADED"_s, music + u"/folder.m4a"_s, false},
        {"another status", u"DOWNLOADING"_s, file, false},
        {"no status", QString(), file, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map song = songMap(u"v1"_s);
        // A null status stands for a song map without the key, which is different from a key with
        // some other text. The path is put in for every case, so a path alone must not be enough
        // to play from disk.
        if (!c.status.isNull()) {
            song.insert(u"status"_s, c.status);
        }
        song.insert(u"path"_s, c.path);
        const AudioSourcePtr entry = run(player().getAudioSource(song));
        ASSERT_TRUE(entry->tag());
        EXPECT_EQ(entry->tag()->id, u"v1"_s);
        if (c.local) {
            auto local = std::dynamic_pointer_cast<LocalFileSource>(entry);
            ASSERT_TRUE(local);
            EXPECT_EQ(local->path(), file);
        } else {
            // A path that cannot be used is no error: the song falls back to a stream entry under
            // the same id, so a deleted download still plays from the network.
            auto stream = std::dynamic_pointer_cast<test::StreamEntry>(entry);
            ASSERT_TRUE(stream);
            EXPECT_EQ(stream->videoId, u"v1"_s);
            EXPECT_EQ(stream->quality, u"high"_s);
        }
    }
    // The quality is read when the entry is made.
    settings->setStreamingQuality(AudioQuality::Low);
    EXPECT_EQ(
        std::dynamic_pointer_cast<test::StreamEntry>(run(player().getAudioSource(songMap(u"v2"_s))))
            ->quality,
        u"low"_s);
}

TEST_F(MediaPlayerTest, PlaySongReplacesTheQueueWithTheSongAndPlaysIt) {
    start();
    queue({u"old"_s});
    test::NotificationCount told(player());

    // A song without an id is turned down before the player is touched. The old queue gets neither
    // a pause nor a clear, no listener is told, and no exception leaves the call.
    run(player().playSong(test::json(R"({"title": "No id"})").toMap()));
    EXPECT_TRUE(audio->calls.isEmpty());
    EXPECT_EQ(told.count(), 0);

    // Without thumbnails: the song plays, without artwork.
    Map song = songMap(u"a"_s);
    song.remove(u"thumbnails"_s);
    run(player().playSong(song));
    // The old song is silenced and its queue emptied before the new entry is set, and play comes
    // only after the load has succeeded. The current song is already known at this point, although
    // nothing has been recorded yet.
    EXPECT_EQ(audio->calls, ids({"pause", "stop", "clear", "set a", "play"}));
    EXPECT_EQ(player().currentSongNotifier.value()->id, u"a"_s);
    EXPECT_FALSE(player().currentSongNotifier.value()->artUri);
    // The fake does not become ready by itself. The history record waits for this state, so
    // without this line the recorded list would stay empty.
    audio->setProcessingState(ProcessingState::ready);
    drainEvents();
    EXPECT_EQ(audio->ids(), ids({"a"}));
    EXPECT_EQ(player().currentIndexNotifier.value(), 0);
    EXPECT_EQ(recorded, ids({"a"}));
    EXPECT_GE(told.count(), 1);
}

TEST_F(MediaPlayerTest, APlaySongThatFailsToLoadLeavesThePausedButton) {
    start();
    tunora::test::LogCapture log("MediaPlayer");
    audio->loadFailure = u"Failed to load audio: gone"_s;
    // The failure ends inside playSong: the call returns normally, writes one log line with the
    // reason and leaves the button on paused, so that it does not go on showing a load. Play is
    // never asked for, since that step comes after the load.
    run(player().playSong(songMap(u"a"_s)));
    EXPECT_EQ(player().buttonState.value(), ButtonState::paused);
    EXPECT_EQ(log.messages(), QStringList{u"Error playing song: Failed to load audio: gone"_s});
    EXPECT_FALSE(audio->calls.contains(u"play"_s));
}

TEST_F(MediaPlayerTest, ANewerPlaySongSupersedesOneStillLoading) {
    start();
    tunora::test::LogCapture log("MediaPlayer");
    audio->calls.clear();
    audio->holdLoads = true;
    // The first call stops inside its load, after "set a", because the fake holds loads back. The
    // second then runs its own pause, stop, clear and set while the first is still unfinished,
    // which is the overlap wanted here.
    Task<> first = player().playSong(songMap(u"a"_s));
    ASSERT_TRUE(runUntil([&] { return audio->loadWaiting(); }));
    // Started in the same millisecond as the first: still a newer call.
    Task<> second = player().playSong(songMap(u"b"_s));
    ASSERT_TRUE(runUntil([&] { return audio->loadWaiting(); }));
    audio->finishLoad();
    run(std::move(first));
    run(std::move(second));

    // There is one play, and it follows "set b". The superseded call ends without playing, without
    // an error and without a log line; if it went on to its own play step, a second "play" would
    // show up here.
    EXPECT_EQ(audio->calls,
              ids({"pause", "stop", "clear", "set a", "pause", "stop", "clear", "set b", "play"}))
        << audio->calls.join(u" | "_s).toStdString();
    // The request number counts calls and does not come from a clock, so two calls made within one
    // millisecond still get different numbers and the later one wins.
    EXPECT_EQ(player().playRequestId(), 2u);
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    EXPECT_EQ(player().currentSongNotifier.value()->id, u"b"_s);
    audio->setProcessingState(ProcessingState::ready);
    drainEvents();
    EXPECT_EQ(audio->ids(), ids({"b"}));
    EXPECT_EQ(recorded, ids({"b"}));
}

TEST_F(MediaPlayerTest, PlayAllQueuesTheChosenSongAndUpToThreeAfterIt) {
    struct Case {
        const char* name;
        int count;
        int index;
        int unplayable;  // a map without "videoId" at this index; -1: none
        QStringList queue;
    };
    // The limit of three counts the songs that could be queued, not the places looked at. Starting
    // at 4 with the map at 5 unusable, the search goes on to 8 and gives s4, s6, s7, s8. Near the
    // end of the list it stops early: index 8 of 10 leaves only s9 to follow.
    const Case cases[] = {
        {"from the middle", 10, 4, -1, ids({"s4", "s5", "s6", "s7"})},
        {"one failing after the chosen", 10, 4, 5, ids({"s4", "s6", "s7", "s8"})},
        {"near the end", 10, 8, -1, ids({"s8", "s9"})},
        {"one song", 1, 0, -1, ids({"s0"})},
        {"nothing", 0, 0, -1, {}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List songs = songList(numbered(c.count));
        if (c.unplayable >= 0) {
            songs.set(c.unplayable, test::json(R"({"title": "No id"})"));
        }
        // The queue is emptied before the call log, since emptying it is a logged call as well.
        audio->clearAudioSources();
        audio->calls.clear();
        run(player().playAll(songs, c.index));
        drainEvents();
        EXPECT_EQ(audio->ids(), c.queue);
        // Only the first three calls are compared, because the chosen song is loaded and started
        // before the others are added, and how those are added is left open. An empty list causes
        // no call at all, so whatever was playing is not even stopped.
        if (c.count > 0) {
            EXPECT_EQ(audio->calls.mid(0, 3),
                      (QStringList{u"stop"_s, u"set "_s + c.queue.first(), u"play"_s}));
        } else {
            EXPECT_TRUE(audio->calls.isEmpty());
        }
    }

    // The capture starts after the loop, so the one message counted belongs to this call. Index 5
    // in a list of three is reported through the log and the paused button; it does not reach the
    // caller as an exception.
    tunora::test::LogCapture log("MediaPlayer");
    run(player().playAll(songList(numbered(3)), 5));
    EXPECT_EQ(player().buttonState.value(), ButtonState::paused);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().startsWith(u"Error in playAll: "_s));
}

TEST_F(MediaPlayerTest, PlayAllQueuesItsSongsBeforeTheFollowUpsWhicheverAnswersFirst) {
    struct Case {
        const char* name;
        // The music service answers the follow-up fetch at once (while the
        // chosen song still loads) rather than only once told.
        bool answerAtOnce;
    };
    const Case cases[] = {
        {"the follow-ups answer while the chosen song loads", true},
        {"the follow-ups answer after the list's songs are queued", false},
    };
    start(true);
    HttpHeaders headers;
    headers.add("Content-Type", "application/json");
    const QByteArray body = writeJson(test::watchNextAnswer(ids({"s0", "f1", "f2"})));
    bool answerAtOnce = true;
    test::Gate gate;
    int answered = 0;
    // The handler captures the locals by reference, so each case can change its behaviour by
    // assigning answerAtOnce and a new gate. The route itself is registered once.
    service.on("POST", u"/youtubei/v1/next"_s,
               tunora::test::FakeRoute{
                   .handler = [&](const HttpServerRequest&, HttpResponder& responder) -> Task<> {
                       if (!answerAtOnce) {
                           co_await gate.wait();
                       }
                       co_await responder.send(200, headers, body);
                       ++answered;
                   }});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerAtOnce = c.answerAtOnce;
        // A fresh gate is closed again. The one opened in an earlier case would let the answer
        // through at once.
        gate = test::Gate();
        answered = 0;
        audio->clearAudioSources();
        drainEvents();
        service.clearRequests();
        audio->calls.clear();
        // Holding the load keeps the chosen song alone in the queue for a while. That is when the
        // end of the queue looks near, and follow-ups fetched too early could slip in ahead of the
        // list's own songs.
        audio->holdLoads = true;

        // Twelve songs, played from the first.
        Task<> playing = player().playAll(songList(numbered(12)), 0);
        ASSERT_TRUE(runUntil([&] { return audio->loadWaiting(); }));
        // The result of the wait is left unchecked on purpose. It only gives an early answer up to
        // a second to arrive; what counts is the order of the queue at the end.
        if (c.answerAtOnce) {
            // A fetch asked now would be answered meanwhile.
            runUntil([&] { return answered > 0; }, 1s);
            drainEvents();
        }
        // The hold is lifted before the waiting load is finished, so that later loads do not get
        // stuck as well.
        audio->holdLoads = false;
        audio->finishLoad();
        run(std::move(playing));
        ASSERT_TRUE(runUntil([&] { return audio->ids().size() >= 4; }))
            << audio->ids().join(u',').toStdString();
        if (!c.answerAtOnce) {
            ASSERT_TRUE(runUntil([&] { return gate.hasWaiter(); }));
            gate.open();
        }
        // Six is the chosen song, the three after it and the two follow-ups. The answer also lists
        // s0, which is in the queue already and is not added again.
        ASSERT_TRUE(runUntil([&] {
            return audio->ids().size() == 6 && !player().isAutofetching();
        })) << audio->ids().join(u',').toStdString();
        EXPECT_EQ(audio->ids(), ids({"s0", "s1", "s2", "s3", "f1", "f2"}))
            << audio->ids().join(u',').toStdString();
        // One fetch, for the chosen song.
        ASSERT_EQ(posted(u"next"_s).size(), 1u);
        EXPECT_EQ(posted(u"next"_s).front()[u"videoId"_s], Value(u"s0"_s));
    }
}

TEST_F(MediaPlayerTest, AQueueReplacementThatFailsKeepsTheQueueAndTheSongPlaying) {
    struct Case {
        const char* name;
        int status;
        const char* answer;
        bool radio;  // startRelated rather than startPlaylistSongs
    };
    const Case cases[] = {
        {"a playlist whose list the service refuses", 500, R"({"error": "boom"})", false},
        {"a playlist whose list cannot be read", 200, R"({})", false},
        {"a radio the service refuses", 500, R"({"error": "boom"})", true},
    };
    start();
    const Map item =
        test::json(R"({"videoId": "seed", "title": "Seed", "playlistRadioId": "RDAMVMseed"})")
            .toMap();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio->clearAudioSources();
        queue(ids({"old0", "old1", "old2"}), 1);
        audio->play();
        audio->calls.clear();
        // The second case answers with status 200 and valid JSON that holds no list. It has to
        // fail like a refused request; taken as an empty list, it would replace the queue with
        // nothing.
        answer(u"next"_s, test::json(c.answer), c.status);
        if (c.radio) {
            EXPECT_ANY_THROW(run(player().startRelated(item, true)));
        } else {
            EXPECT_ANY_THROW(
                run(player().startPlaylistSongs(test::json(R"({"playlistId": "PLabc"})").toMap())));
        }
        drainEvents();
        EXPECT_EQ(audio->ids(), ids({"old0", "old1", "old2"}))
            << audio->ids().join(u',').toStdString();
        EXPECT_EQ(audio->currentIndex(), 1);
        EXPECT_TRUE(audio->playing());
        // The empty call log is the strictest check here: the new list is fetched and read
        // completely before the queue is touched. If the clear came first, a failing answer would
        // leave the user without a queue.
        EXPECT_EQ(audio->calls, QStringList()) << audio->calls.join(u" | "_s).toStdString();
        EXPECT_EQ(player().currentSongNotifier.value()->id, u"old1"_s);
    }
}

TEST_F(MediaPlayerTest, EachFailedEntryIsToldOnceUntilItLoadsAgain) {
    start();
    queue(ids({"a", "b"}), 0);
    QStringList told;
    Subscription failures =
        player().failedSongStream().listen([&](const MediaItem& item) { told << item.id; });

    // Going into loading marks a new attempt, and a failure is told once per attempt. The pair of
    // failures below belongs to the same attempt and gives a single "a".
    audio->setProcessingState(ProcessingState::loading);
    audio->failPlayback(u"Failed to load audio: refused"_s);
    // The same failure told again by the player (or a late one) is not news.
    audio->failPlayback(u"Failed to load audio: refused"_s);
    drainEvents();
    EXPECT_EQ(told, ids({"a"}));
    EXPECT_EQ(player().buttonState.value(), ButtonState::paused);

    // Another try of the same entry that fails too is told again.
    audio->setProcessingState(ProcessingState::idle);
    audio->setProcessingState(ProcessingState::loading);
    audio->failPlayback(u"Failed to load audio: refused"_s);
    drainEvents();
    EXPECT_EQ(told, ids({"a", "a"}));

    // So is another entry.
    audio->moveTo(1);
    audio->failPlayback(u"Failed to load audio: stalled"_s);
    drainEvents();
    EXPECT_EQ(told, ids({"a", "a", "b"}));

    // Loading interrupted by a newer load is no failure of the song.
    audio->holdLoads = true;
    Task<> first = player().playSong(songMap(u"c"_s));
    ASSERT_TRUE(runUntil([&] { return audio->loadWaiting(); }));
    // With the hold lifted, the load of d completes at once, while c is still waiting. The task of
    // c then ends without finishLoad(), cut short by the newer load, and must not turn up among
    // the failed songs.
    audio->holdLoads = false;
    run(player().playSong(songMap(u"d"_s)));
    run(std::move(first));
    drainEvents();
    EXPECT_EQ(told, ids({"a", "a", "b"}));
}

TEST_F(MediaPlayerTest, PlayNextGoesRightAfterTheCurrentEntry) {
    struct Case {
        const char* name;
        QStringList queue;
        std::optional<int> index;
        QStringList after;
        QString call;
    };
    // The place is the current index plus one: at index 2 the song goes in at 3, which for a queue
    // of three is the end. Without a current entry it goes to the front, at 0. An empty queue is
    // set instead of inserted into, and no "play" follows in any of the cases.
    const Case cases[] = {
        {"into an empty queue, not played", {}, std::nullopt, ids({"x"}), u"set x"_s},
        {"after the current entry", numbered(5), 2, ids({"s0", "s1", "s2", "x", "s3", "s4"}),
         u"insert 3 x"_s},
        {"after the last entry", numbered(3), 2, ids({"s0", "s1", "s2", "x"}), u"insert 3 x"_s},
        {"without a current entry", numbered(2), std::nullopt, ids({"x", "s0", "s1"}),
         u"insert 0 x"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        queue(c.queue, c.index);
        run(player().playNext(songMap(u"x"_s)));
        EXPECT_EQ(audio->ids(), c.after);
        EXPECT_EQ(audio->calls, QStringList{c.call});
    }

    start();
    queue(numbered(3), 0);
    // Several songs keep their own order as one block after the current entry. The playlist added
    // next goes to the same place, directly after s0, and so pushes x and y further back.
    Map list{{u"songs"_s, songList(ids({"x", "y"}))}};
    run(player().playNext(list));
    EXPECT_EQ(audio->ids(), ids({"s0", "x", "y", "s1", "s2"}));
    answer(u"browse"_s, test::playlistSongsAnswer(ids({"p0", "p1"})));
    run(player().playNext(Map{{u"playlistId"_s, u"PLabc"_s}, {u"type"_s, u"PLAYLIST"_s}}));
    EXPECT_EQ(audio->ids(), ids({"s0", "p0", "p1", "x", "y", "s1", "s2"}));
}

TEST_F(MediaPlayerTest, AddToQueueTakesASongAListOrAPlaylistByItsKeys) {
    struct Case {
        const char* name;
        const char* item;
        QStringList added;
        const char* endpoint;  // asked of the music service, or nullptr
    };
    // The keys are tried in a fixed order. A videoId wins over a playlistId beside it, and a null
    // videoId counts as missing, so the songs are used. Only for a bare playlist id does the type
    // decide the endpoint: ARTIST asks for the watch-next list, the others browse the playlist.
    // With none of the keys nothing is added or asked.
    const Case cases[] = {
        {"a song", R"({"videoId": "x", "title": "X", "playlistId": "PLno"})", ids({"x"}), nullptr},
        {"a list", R"({"videoId": null, "songs": [{"videoId": "a"}, {"videoId": "b"}]})",
         ids({"a", "b"}), nullptr},
        {"an artist's mix", R"({"playlistId": "RDEMmix", "type": "ARTIST"})", ids({"n0", "n1"}),
         "next"},
        {"a playlist", R"({"playlistId": "PLabc", "type": "PLAYLIST"})", ids({"p0", "p1"}),
         "browse"},
        {"an album", R"({"playlistId": "OLAKabc", "type": "ALBUM"})", ids({"p0", "p1"}), "browse"},
        {"nothing to add", R"({"title": "Only a title"})", {}, nullptr},
    };
    start();
    answerNext(ids({"n0", "n1"}));
    answer(u"browse"_s, test::playlistSongsAnswer(ids({"p0", "p1"})));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queue({u"s0"_s});
        audio->removeAudioSourceAt(0);
        queue({u"s0"_s});
        run(player().addToQueue(test::json(c.item).toMap()));
        // The first entry is the s0 from the set-up and is skipped, so the comparison covers just
        // what was added. The request count below starts from zero for each case because queue()
        // clears it.
        EXPECT_EQ(audio->ids().mid(1), c.added);
        EXPECT_EQ(service.requests().size(), c.endpoint ? 1u : 0u);
        if (c.endpoint) {
            EXPECT_EQ(service.requests().front().path,
                      u"/youtubei/v1/"_s + QLatin1String(c.endpoint));
        }
        audio->clearAudioSources();
        drainEvents();
    }
    // The mix is the watch-next list of its playlist id alone.
    service.clearRequests();
    run(player().addToQueue(test::json(R"({"playlistId": "RDEMmix", "type": "ARTIST"})").toMap()));
    ASSERT_EQ(posted(u"next"_s).size(), 1u);
    EXPECT_EQ(posted(u"next"_s).front()[u"playlistId"_s], Value(u"RDEMmix"_s));
    EXPECT_TRUE(posted(u"next"_s).front()[u"videoId"_s].isNull());
}

TEST_F(MediaPlayerTest, StartRelatedQueuesTheItemAndItsRadio) {
    start();
    answerNext(ids({"seed", "r1", "r2"}));
    const Map item =
        test::json(R"({"videoId": "seed", "title": "Seed", "playlistRadioId": "RDAMVMseed"})")
            .toMap();
    // The answer lists the seed first in both cases. For a song the item itself is queued and its
    // copy in the answer dropped, which leaves one seed; for an artist the item is not a song to
    // play, so only r1 and r2 remain.
    for (const bool isArtist : {false, true}) {
        SCOPED_TRACE(isArtist ? "an artist" : "a song");
        queue(ids({"old"}));
        run(player().startRelated(item, isArtist));
        EXPECT_EQ(audio->ids(), isArtist ? ids({"r1", "r2"}) : ids({"seed", "r1", "r2"}));
        // Only the two ends of the sequence are fixed: the old queue goes first and play comes
        // last. How the songs are added in between may differ between the two cases.
        EXPECT_EQ(audio->calls.first(), u"clear"_s);
        EXPECT_EQ(audio->calls.last(), u"play"_s);
        const std::vector<Value> bodies = posted(u"next"_s);
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0][u"videoId"_s], Value(u"seed"_s));
        EXPECT_EQ(bodies[0][u"playlistId"_s], Value(u"RDAMVMseed"_s));
        EXPECT_EQ(bodies[0][u"params"_s], Value(u"wAEB"_s));
        audio->clearAudioSources();
        drainEvents();
    }
}

TEST_F(MediaPlayerTest, StartPlaylistSongsPlaysTheWatchNextListOfThePlaylist) {
    start();
    queue(ids({"old"}));
    answerNext(ids({"p0", "p1", "p2"}));
    run(player().startPlaylistSongs(
        test::json(R"({"playlistId": "PLabc", "params": "ggMC"})").toMap()));
    // The whole list goes in with one add call, between the clear and the play. The params of the
    // playlist item are passed on to the request as they are.
    EXPECT_EQ(audio->calls, ids({"clear", "add p0,p1,p2", "play"}));
    const std::vector<Value> bodies = posted(u"next"_s);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0][u"playlistId"_s], Value(u"PLabc"_s));
    EXPECT_EQ(bodies[0][u"params"_s], Value(u"ggMC"_s));
}

TEST_F(MediaPlayerTest, AListWithAnEntryThatCannotBeMadeAddsNothing) {
    start();
    queue(ids({"s0"}));
    List songs = songList(ids({"a", "b"}));
    // The entry that cannot be made comes last, after two good ones. All entries have to be made
    // before the first is added; adding them one by one would leave a and b in the queue when the
    // exception is thrown.
    songs.append(test::json(R"({"title": "No id"})"));
    EXPECT_THROW(run(player().addSongListToQueue(songs)), ProgramError);
    EXPECT_EQ(audio->ids(), ids({"s0"}));
}

TEST_F(MediaPlayerTest, TheLoopModeCyclesOffAllOne) {
    start();
    audio->calls.clear();
    std::vector<LoopMode> modes;
    for (int i = 0; i < 3; ++i) {
        player().changeLoopMode();
        // The notifier is read without draining events, so changeLoopMode() has to update it
        // before it returns. The third step wraps round from one to off.
        modes.push_back(player().loopMode.value());
    }
    EXPECT_EQ(modes, (std::vector<LoopMode>{LoopMode::all, LoopMode::one, LoopMode::off}));
    EXPECT_EQ(audio->calls, ids({"loop all", "loop one", "loop off"}));
}

TEST_F(MediaPlayerTest, ShuffleTogglesThePlayersModeAndNotifies) {
    start();
    queue(numbered(4));
    audio->calls.clear();
    int notified = 0;
    const auto token = player().addListener([&] { ++notified; });
    std::vector<bool> modes;
    for (int i = 0; i < 2; ++i) {
        player().toggleShuffleMode();
        // The new mode comes back from the player through the event loop. Without this the value
        // read next could still be the old one.
        drainEvents();
        modes.push_back(player().shuffleModeEnabled());
    }
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
    EXPECT_EQ(audio->calls, ids({"shuffle on", "shuffle off"}));
    EXPECT_GE(notified, 2);
    // The listener writes to a local of this test, while the service lives on until TearDown(). It
    // has to be removed before that local goes out of scope.
    player().removeListener(token);
}

TEST_F(MediaPlayerTest, TheCurrentTrackFollowsTheQueueAndTheIndex) {
    start();
    ValueStream<CurrentTrack> tracks = player().currentTrackStream();
    std::vector<CurrentTrack> seen;
    Subscription subscription =
        tracks.listen([&](const CurrentTrack& track) { seen.push_back(track); });
    queue(numbered(3), 1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().currentIndex, 1);
    EXPECT_EQ(seen.back().currentItem->id, u"s1"_s);
    EXPECT_EQ(seen.back().sequence->size(), 3u);
    // Index 3 is one past the end of a queue of three. The index is passed on unchanged, and the
    // item is simply absent instead of being taken from outside the list.
    audio->moveTo(3);
    drainEvents();
    EXPECT_EQ(seen.back().currentIndex, 3);
    EXPECT_FALSE(seen.back().currentItem);
}

TEST_F(MediaPlayerTest, TheButtonFollowsThePlayerState) {
    struct Case {
        const char* name;
        ProcessingState state;
        bool playing;
        ButtonState button;
    };
    // The processing state decides first, and the playing flag matters only when the player is
    // ready. Loading and buffering show as loading even while paused, and idle and completed show
    // as paused even though the flag still says playing.
    const Case cases[] = {
        {"loading", ProcessingState::loading, true, ButtonState::loading},
        {"buffering", ProcessingState::buffering, false, ButtonState::loading},
        {"ready, playing", ProcessingState::ready, true, ButtonState::playing},
        {"ready, paused", ProcessingState::ready, false, ButtonState::paused},
        {"idle", ProcessingState::idle, true, ButtonState::paused},
        {"completed", ProcessingState::completed, true, ButtonState::paused},
    };
    start();
    EXPECT_EQ(toString(player().buttonState.value()), u"ButtonState.paused"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is set before the state and the log cleared after it, so the calls checked
        // below are only those the service makes in answer to the state.
        c.playing ? audio->play() : audio->pause();
        audio->calls.clear();
        audio->setProcessingState(c.state);
        drainEvents();
        EXPECT_EQ(player().buttonState.value(), c.button);
        // At the end of the queue the last song waits at its start.
        // (The pause is a change of the state, which brings it once more.)
        audio->calls.removeDuplicates();
        EXPECT_EQ(audio->calls,
                  c.state == ProcessingState::completed ? ids({"seek 0", "pause"}) : QStringList{});
    }

    test::NotificationCount told(player());
    audio->setProcessingState(ProcessingState::ready);
    audio->play();
    drainEvents();
    EXPECT_EQ(player().buttonState.value(), ButtonState::playing);
    audio->failPlayback(u"Failed to load audio: 403"_s);
    drainEvents();
    EXPECT_EQ(player().buttonState.value(), ButtonState::paused);
    // Becoming ready, starting to play and failing are three changes, but listeners of the service
    // as a whole are told just once. The button's own notifier is what follows each state.
    EXPECT_EQ(told.count(), 1);
}

TEST_F(MediaPlayerTest, AnEndOvertakenByANewLoadLeavesThatLoadAlone) {
    start();
    queue(ids({"a"}));
    audio->play();
    audio->setProcessingState(ProcessingState::completed);
    // Both states are set before any event is delivered, so the end is told when the player is
    // already loading something else. The service has to look at the state as it is now; acting on
    // the old end would send "seek 0" and "pause" into the new load.
    audio->setProcessingState(ProcessingState::loading);  // before the end is told
    audio->calls.clear();
    drainEvents();
    EXPECT_TRUE(audio->calls.isEmpty()) << audio->calls.join(u" | "_s).toStdString();
    EXPECT_EQ(player().buttonState.value(), ButtonState::loading);
}

TEST_F(MediaPlayerTest, TheProgressBarTakesEachChangeAndAnAbsentDurationAsZero) {
    start();
    EXPECT_EQ(player().progressNotifier.value(), ProgressBarState{});
    audio->setDuration(200s);
    audio->setPosition(5s);
    audio->setBuffered(30s);
    drainEvents();
    // The fields are the position, the buffered part and the total, in that order. When the
    // duration goes away only the total falls back to zero; the other two keep their last values.
    EXPECT_EQ(player().progressNotifier.value(), (ProgressBarState{5s, 30s, 200s}));
    audio->setDuration(std::nullopt);
    drainEvents();
    EXPECT_EQ(player().progressNotifier.value(), (ProgressBarState{5s, 30s, 0s}));
}

TEST_F(MediaPlayerTest, TheQueueBecomingEmptyClearsTheCurrentSongAndTells) {
    start();
    queue(numbered(2));
    test::NotificationCount told(player());
    audio->clearAudioSources();
    drainEvents();
    EXPECT_FALSE(player().currentSongNotifier.value());
    EXPECT_FALSE(player().currentIndexNotifier.value());
    // Song and index are both cleared but told as one change. The shuffle switch afterwards adds
    // exactly one more, which shows that notifications still go out with an empty queue.
    EXPECT_EQ(told.count(), 1);
    audio->setShuffleModeEnabled(true);
    drainEvents();
    EXPECT_EQ(told.count(), 2);
}

TEST_F(MediaPlayerTest, HistoryRecordsEachChangeOfTheCurrentEntryOnce) {
    start();
    run(player().playSong(songMap(u"a"_s)));
    audio->setProcessingState(ProcessingState::ready);
    drainEvents();
    EXPECT_EQ(recorded, ids({"a"}));

    // A queue replaced in place, the index staying 0.
    run(player().playAll(songList(ids({"x", "y", "z"})), 0));
    audio->setProcessingState(ProcessingState::ready);
    drainEvents();
    EXPECT_EQ(recorded, ids({"a", "x"}));
    EXPECT_EQ(player().currentSongNotifier.value()->id, u"x"_s);

    // The player is still ready from the song before, so the change of entry alone completes the
    // condition and y is recorded without another state change.
    audio->seekToNext();
    drainEvents();
    EXPECT_EQ(recorded, ids({"a", "x", "y"}));
    // Entries put before the current one, or the current one moved: no play.
    run(player().addToQueue(songMap(u"w"_s)));
    // With y current, x, y, z, w becomes w, x, y, z and then y, w, x, z. The current index goes
    // from 1 to 2 and then to 0 while the entry stays the same, so a history that compared indexes
    // would record y again.
    audio->moveAudioSource(3, 0);
    audio->moveAudioSource(2, 0);
    drainEvents();
    EXPECT_EQ(audio->ids(), ids({"y", "w", "x", "z"}));
    EXPECT_EQ(recorded, ids({"a", "x", "y"}));
    // The same song queued twice is two entries.
    run(player().playNext(songMap(u"y"_s)));
    audio->seekToNext();
    drainEvents();
    EXPECT_EQ(recorded, ids({"a", "x", "y", "y"}));
}

TEST_F(MediaPlayerTest, AnEntryRecordsItsPlayOnlyOnceItHasPlayed) {
    start();
    const QString stats = u"/api/stats/watchtime"_s;
    service.on("GET", stats, tunora::test::FakeRoute{.status = 204});

    // A load that fails: nothing recorded, nothing reported, however often
    // the statistics timer ticks while the user asks to play.
    audio->loadFailure = u"Failed to load audio: 403"_s;
    run(player().playSong(songMap(u"a"_s)));
    drainEvents();
    // Asking to play sets the playing flag although nothing has been loaded. The statistics tick
    // below therefore cannot go by that flag alone; the entry must have become ready once.
    audio->play();
    audio->setProcessingState(ProcessingState::loading);
    audio->failPlayback(u"Failed to load audio: 403"_s);
    audio->setProcessingState(ProcessingState::idle);
    drainEvents();
    statsTick();
    drainEvents();
    EXPECT_TRUE(recorded.isEmpty()) << recorded.join(u',').toStdString();
    EXPECT_TRUE(service.requestsTo(stats).empty());

    // Tried again, it loads: one record, and the statistics go out.
    audio->setProcessingState(ProcessingState::loading);
    audio->setProcessingState(ProcessingState::buffering);
    drainEvents();
    EXPECT_TRUE(recorded.isEmpty());
    audio->setProcessingState(ProcessingState::ready);
    drainEvents();
    EXPECT_EQ(recorded, ids({"a"}));
    statsTick();
    ASSERT_TRUE(runUntil([&] { return service.requestsTo(stats).size() == 1; }));

    // Entries passed over while they load are not recorded; the one that
    // plays is, once, however often it becomes ready.
    run(player().addToQueue(songMap(u"b"_s)));
    run(player().addToQueue(songMap(u"c"_s)));
    // The state has to leave ready before the moves. In the ready state each move would count as a
    // play at once, and b would be recorded on the way to c.
    audio->setProcessingState(ProcessingState::loading);
    audio->moveTo(1);
    audio->moveTo(2);
    drainEvents();
    EXPECT_EQ(recorded, ids({"a"}));
    audio->setProcessingState(ProcessingState::ready);
    audio->setProcessingState(ProcessingState::buffering);
    audio->setProcessingState(ProcessingState::ready);
    // The run through ready, buffering, ready and completed belongs to one play of c, so it adds a
    // single record.
    audio->setProcessingState(ProcessingState::completed);
    drainEvents();
    EXPECT_EQ(recorded, ids({"a", "c"}));
    // Back to an entry that played before: a play of its own.
    audio->setProcessingState(ProcessingState::loading);
    audio->moveTo(0);
    audio->setProcessingState(ProcessingState::ready);
    drainEvents();
    EXPECT_EQ(recorded, ids({"a", "c", "a"}));
}

TEST_F(MediaPlayerTest, FollowUpSongsAreFetchedNearTheEndOneFetchAtATime) {
    start(true);
    test::Gate gate;
    HttpHeaders headers;
    headers.add("Content-Type", "application/json");
    const QByteArray body = writeJson(test::watchNextAnswer(ids({"s6", "f1", "f2"})));
    service.on("POST", u"/youtubei/v1/next"_s,
               tunora::test::FakeRoute{
                   .handler = [&](const HttpServerRequest&, HttpResponder& responder) -> Task<> {
                       co_await gate.wait();
                       co_await responder.send(200, headers, body);
                   }});
    // The distance is the queue length minus the current index. At index 1 it is 7 - 1 = 6 and
    // nothing is fetched; at index 3 it is 7 - 3 = 4 and the fetch starts.
    queue(numbered(7), 0);
    audio->moveTo(1);  // six from the current one to the end
    drainEvents();
    EXPECT_FALSE(player().isAutofetching());
    EXPECT_TRUE(service.requests().empty());

    audio->moveTo(3);  // four to the end
    ASSERT_TRUE(runUntil([&] { return service.requests().size() == 1; }));
    EXPECT_TRUE(player().isAutofetching());
    // The gate still holds the first answer while the current entry moves closer to the end. Both
    // moves would call for a fetch of their own, but the running one blocks them; otherwise the
    // same follow-ups could be added several times.
    audio->moveTo(4);
    audio->moveTo(6);
    drainEvents();
    EXPECT_EQ(service.requests().size(), 1u);
    // The fetch keeps the song it was started for, s3, although the queue stands at s6 by now.
    EXPECT_EQ(posted(u"next"_s).front()[u"videoId"_s], Value(u"s3"_s));

    gate.open();
    ASSERT_TRUE(runUntil([&] { return !player().isAutofetching(); }));
    // Of the three songs in the answer s6 is left out, being in the queue already, and the other
    // two are added in a single call.
    EXPECT_EQ(audio->ids(), numbered(7) + ids({"f1", "f2"}));
    EXPECT_EQ(audio->calls.last(), u"add f1,f2"_s);

    // Done: the next change near the end fetches again.
    audio->moveTo(7);
    ASSERT_TRUE(runUntil([&] { return service.requests().size() == 2; }));
    ASSERT_TRUE(runUntil([&] { return !player().isAutofetching(); }));
}

TEST_F(MediaPlayerTest, FollowUpSongsStayOffWhenTheSettingsSaySo) {
    start(false);
    // An answer is prepared and index 1 of two songs is close enough to the end for a fetch, so
    // the setting alone accounts for the missing request.
    answerNext(ids({"s1", "f1"}));
    queue(numbered(2), 0);
    audio->moveTo(1);
    drainEvents();
    EXPECT_FALSE(player().isAutofetching());
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(audio->ids(), numbered(2));
}

TEST_F(MediaPlayerTest, AFailedFollowUpFetchAddsNothingAndClearsTheMark) {
    start(true);
    // The answer is valid JSON without a watch-next list. The failure must still clear the
    // fetching mark, because a mark left set would block every later fetch.
    answer(u"next"_s, test::json(R"({"unexpected": true})"));
    queue(numbered(2), 0);
    audio->moveTo(1);
    ASSERT_TRUE(
        runUntil([&] { return service.requests().size() == 1 && !player().isAutofetching(); }));
    EXPECT_EQ(audio->ids(), numbered(2));
}

TEST_F(MediaPlayerTest, ThePlayStatisticsGoOutEveryTenSecondsWhileASongPlays) {
    start();
    EXPECT_EQ(timerInterval, 10s);
    ASSERT_TRUE(statsTick);
    const QString stats = u"/api/stats/watchtime"_s;
    service.on("GET", stats, tunora::test::FakeRoute{.status = 204});

    // A tick without a current song has to pass quietly. It is followed by one with a song that is
    // ready but paused, and neither may send a request.
    statsTick();  // no song
    queue(ids({"a"}));
    audio->setProcessingState(ProcessingState::ready);
    audio->setPosition(42500ms);
    drainEvents();
    statsTick();  // paused
    drainEvents();
    EXPECT_TRUE(service.requestsTo(stats).empty());

    audio->play();
    statsTick();
    ASSERT_TRUE(runUntil([&] { return service.requestsTo(stats).size() == 1; }));
    const QUrlQuery query(QString::fromLatin1(service.requestsTo(stats).front().query));
    EXPECT_EQ(query.queryItemValue(u"docid"_s), u"a"_s);
    // The position goes out in seconds with its fraction: 42500 ms becomes 42.5.
    EXPECT_EQ(query.queryItemValue(u"cmt"_s).toDouble(), 42.5);
}

TEST_F(MediaPlayerTest, TheLoudnessSettingsReachThePlayerBeforeTheListeners) {
    // The settings are stored before start(), so the service finds them while it is being set up,
    // with no change event to bring them.
    box(u"SETTINGS"_s).put(u"LOUDNESS_ENABLED"_s, true);
    run(box(u"SETTINGS"_s).put(u"LOUDNESS_TARGET_GAIN"_s, 6.5));
    start();
    EXPECT_TRUE(player().loudnessEnhancer().enabled());
    EXPECT_EQ(player().loudnessEnhancer().targetGain(), 6.5);
    // Switch and gain are applied one after the other, each with a filter call of its own. After
    // the first the chain is still empty, since an enhancer that is off or has zero gain needs no
    // filter; the second call brings the full chain, with 6.5 written to two decimals.
    EXPECT_EQ(
        audio->calls,
        ids({"filters ",
             "filters @loudness:lavfi=[volume=volume=6.50dB:precision=float,alimiter=level=0]"}));
}

TEST(LoudnessEnhancer, TheFilterChainOfEachSetting) {
    EXPECT_EQ(LoudnessEnhancer::filterChain(false, 6.0), QByteArray());
    // Zero gain would change nothing, so no filter is put in at all. A negative gain does build
    // the chain. The volume step works in float so that raised peaks reach the limiter unclipped,
    // and level=0 keeps the limiter from levelling the result back up.
    EXPECT_EQ(LoudnessEnhancer::filterChain(true, 0.0), QByteArray());
    EXPECT_EQ(LoudnessEnhancer::filterChain(true, -3.25),
              "@loudness:lavfi=[volume=volume=-3.25dB:precision=float,alimiter=level=0]");
}

}  // namespace
}  // namespace tunora::services
