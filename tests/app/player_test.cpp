// The window's side of the playback service: the QML providers follow the
// services' notifiers and offer the registry's own instances, and the
// program's item actions hand songs to the playback service.

#include "app/player/image_colours.h"
#include "app/providers/media_player_provider.h"
#include "app/providers/service_providers.h"
#include "app/registry/service_locator.h"
#include "app/shell/bottom_message.h"
#include "app/startup/startup.h"
#include "app/views/item_actions.h"
#include "app/views/value_variant.h"
#include "devuduv/devuduv.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "platform/share/fake_share.h"
#include "services/addresses/service_addresses.h"
#include "services/downloads/download_manager.h"
#include "services/import/import_service.h"
#include "services/library/library_service.h"
#include "services/settings/settings_manager.h"
#include "services/storage/file_storage.h"

#include "playback_rig.h"
#include "program_actions.h"
#include "registered_services.h"
#include "support/catalogue_fakes.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tunora::app {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::PlaybackRig;
using tunora::test::drainEvents;

// The provider is one instance for the whole process, while each test has a rig of its own. The
// rig is built before SetUp attaches it and destroyed after TearDown detaches it, so the provider
// does not keep a player that is gone.
class PlayerProviderTest : public ::testing::Test {
  protected:
    void SetUp() override { provider().attach(&rig.player()); }
    void TearDown() override { provider().attach(nullptr); }
    static MediaPlayerProvider& provider() { return MediaPlayerProvider::instance(); }

    PlaybackRig rig;
};

TEST_F(PlayerProviderTest, FollowsTheCurrentSongAndTrack) {
    QSignalSpy song(&provider(), &MediaPlayerProvider::songChanged);
    QSignalSpy track(&provider(), &MediaPlayerProvider::trackChanged);
    QSignalSpy changed(&provider(), &MediaPlayerProvider::changed);
    EXPECT_FALSE(provider().hasSong());
    EXPECT_FALSE(provider().hasTrack());

    rig.queue({u"a"_s, u"b"_s}, 1);
    // How many signals a change of song gives is left open; the test asks that each kind came at
    // least once.
    EXPECT_GT(song.count(), 0);
    EXPECT_GT(track.count(), 0);
    EXPECT_GT(changed.count(), 0);
    EXPECT_TRUE(provider().hasSong());
    // Title and id are read twice, from the current song and from the track, because the provider
    // keeps them apart with separate signals.
    EXPECT_EQ(provider().videoId(), u"b"_s);
    EXPECT_EQ(provider().title(), u"Song b"_s);
    EXPECT_EQ(provider().trackTitle(), u"Song b"_s);
    EXPECT_EQ(provider().trackVideoId(), u"b"_s);
    EXPECT_EQ(provider().currentIndex(), 1);
    EXPECT_FALSE(provider().thumbnail().isEmpty());
    EXPECT_EQ(fromVariant(provider().song()).toMap().value(u"videoId"_s).toText(), u"b"_s);

    // Steps from index 1 to 0. The drain is needed because the change reaches the provider through
    // the event loop.
    provider().previous();
    drainEvents();
    EXPECT_EQ(provider().trackVideoId(), u"a"_s);
    EXPECT_EQ(provider().currentIndex(), 0);

    rig.clear();
    EXPECT_FALSE(provider().hasSong());
    EXPECT_FALSE(provider().hasTrack());
    // -1 stands for an empty queue, as 0 would name a first song.
    EXPECT_EQ(provider().currentIndex(), -1);
}

TEST_F(PlayerProviderTest, FollowsTheButtonStateProgressLoopAndShuffleModes) {
    using Button = MediaPlayerProvider::ButtonState;
    rig.queue({u"a"_s});
    struct Case {
        const char* processing;
        bool playing;
        Button shown;
    };
    // The processing state is looked at before the playing flag: loading and buffering show
    // Loading even when playing is true. Otherwise the flag decides, and idle without playing
    // counts as Paused.
    const Case cases[] = {{"loading", false, Button::Loading},
                          {"ready", true, Button::Playing},
                          {"ready", false, Button::Paused},
                          {"buffering", true, Button::Loading},
                          {"idle", false, Button::Paused}};
    for (const Case& c : cases) {
        rig.setState(QString::fromLatin1(c.processing), c.playing);
        EXPECT_EQ(provider().buttonState(), c.shown) << c.processing << " " << c.playing;
    }

    QSignalSpy progress(&provider(), &MediaPlayerProvider::progressChanged);
    rig.audio().setDuration(Milliseconds(200000));
    rig.audio().setBuffered(Milliseconds(50000));
    rig.audio().setPosition(Milliseconds(12000));
    drainEvents();
    // One signal at least for each of the three setters. More are allowed, since the player may
    // report a value again.
    EXPECT_GE(progress.count(), 3);
    // The times are milliseconds held as doubles, the number type QML works with.
    EXPECT_EQ(provider().total(), 200000.0);
    EXPECT_EQ(provider().buffered(), 50000.0);
    EXPECT_EQ(provider().position(), 12000.0);

    using Loop = MediaPlayerProvider::LoopMode;
    // The mode starts at Off, so three presses go through All and One and come back to where they
    // began.
    for (Loop expected : {Loop::All, Loop::One, Loop::Off}) {
        provider().changeLoopMode();
        EXPECT_EQ(provider().loopMode(), expected);
    }

    QSignalSpy shuffle(&provider(), &MediaPlayerProvider::shuffleChanged);
    for (bool expected : {true, false}) {
        provider().toggleShuffle();
        drainEvents();
        EXPECT_EQ(provider().shuffle(), expected);
        // The provider's value and the service's own flag are compared separately, so a provider
        // that merely flipped its copy would fail.
        EXPECT_EQ(rig.player().shuffleModeEnabled(), expected);
    }
    EXPECT_EQ(shuffle.count(), 2);
}

TEST_F(PlayerProviderTest, HandsTheControlsToTheAudioPlayer) {
    rig.queue({u"a"_s, u"b"_s});
    // The seek takes milliseconds: 61500 is a minute and one and a half seconds.
    provider().seek(61500);
    provider().next();
    drainEvents();
    // The list was emptied by queue(). next() adds no line to it, so its effect is checked by the
    // index instead.
    EXPECT_EQ(rig.audio().calls, QStringList({u"seek 61500"_s}));
    EXPECT_EQ(rig.audio().currentIndex(), 1);

    // The mini player's control goes by the player's own flag, whatever
    // the button shows.
    rig.setState(u"ready"_s, true);
    provider().playOrPause();
    rig.setState(u"ready"_s, false);
    // Drops the call made by the first press, so the list holds just what the next press does.
    rig.audio().calls.clear();
    provider().playOrPause();
    EXPECT_EQ(rig.audio().calls, QStringList({u"play"_s}));
    rig.audio().calls.clear();
    // The press before set the playing flag, so the same control now pauses.
    provider().playOrPause();
    EXPECT_EQ(rig.audio().calls, QStringList({u"pause"_s}));
}

TEST_F(PlayerProviderTest, ADetachedProviderShowsNothingAndDoesNothing) {
    rig.queue({u"a"_s});
    rig.setState(u"ready"_s, true);
    // A position other than zero, so the 0.0 expected after detaching cannot be a value that was
    // never set.
    rig.audio().setPosition(Milliseconds(5000));
    drainEvents();
    QSignalSpy attached(&provider(), &MediaPlayerProvider::attachedChanged);
    provider().attach(nullptr);
    EXPECT_EQ(attached.count(), 1);
    EXPECT_FALSE(provider().hasSong());
    EXPECT_FALSE(provider().hasTrack());
    // Without a player the button shows Loading, not Paused, as there is nothing it could start.
    EXPECT_EQ(provider().buttonState(), MediaPlayerProvider::ButtonState::Loading);
    EXPECT_EQ(provider().position(), 0.0);
    provider().play();
    provider().next();
    // setState() emptied the list before the detach, so a call in it could come just from the two
    // lines above.
    EXPECT_TRUE(rig.audio().calls.isEmpty());
    // No listener is left on the service.
    rig.audio().setPosition(Milliseconds(9000));
    drainEvents();
    EXPECT_EQ(provider().position(), 0.0);
}

TEST_F(PlayerProviderTest, AFailedSongIsToldByABottomMessageNamingIt) {
    BottomMessage& messages = BottomMessage::instance();
    QStringList shown;
    QObject context;
    // The text also changes when a message goes away, so the slot notes it while one is showing.
    // The context object is local, which ends the connection with the test.
    QObject::connect(&messages, &BottomMessage::textChanged, &context, [&] {
        if (messages.showing()) {
            shown << messages.text();
        }
    });
    // A message normally stays for kDuration; one millisecond lets the test wait for it to go.
    messages.setDuration(Milliseconds(1));
    rig.queue({u"a"_s, u"b"_s}, 1);
    rig.setState(u"loading"_s, true);
    rig.audio().failPlayback(u"Failed to load audio: 403"_s);
    ASSERT_TRUE(tunora::test::runUntil([&] { return !shown.isEmpty(); }));
    // The queue stands at index 1, so the message has to name "b" and not the first song. The
    // exact comparison also shows that it is told once.
    EXPECT_EQ(shown, QStringList{MediaPlayerProvider::failureTextOf(u"Song b"_s)});
    EXPECT_EQ(provider().buttonState(), MediaPlayerProvider::ButtonState::Paused);
    // The message bar is shared by the whole process. The test waits until nothing shows and
    // nothing is queued before it restores the usual duration, so later tests find it as it was.
    tunora::test::runUntil([&] { return !messages.showing() && messages.waiting() == 0; });
    messages.setDuration(BottomMessage::kDuration);
}

TEST(PlayerFailureText, NamesTheSongInTheInterfacesLanguageKeepingItsDirection) {
    // English, a title of the other direction kept whole by the isolates.
    EXPECT_EQ(MediaPlayerProvider::failureTextOf(u"Song b"_s),
              QChar(0x2068) + u"Song b"_s + QChar(0x2069) + u" could not be played"_s);
    const QString urdu = u"\u06AF\u0627\u0646\u0627"_s;
    // Checks the start alone: the title keeps its characters in order and sits inside its
    // isolates, so its direction does not spill over into the English words.
    EXPECT_TRUE(MediaPlayerProvider::failureTextOf(urdu).startsWith(QChar(0x2068) + urdu + QChar(0x2069)));
    // A title that looks like the placeholder is shown as it is.
    EXPECT_EQ(MediaPlayerProvider::failureTextOf(u"{title}"_s),
              QChar(0x2068) + u"{title}"_s + QChar(0x2069) + u" could not be played"_s);
}

TEST(PlayerSubtitles, FollowTheirOwnFallbacks) {
    struct Case {
        const char* name;
        std::optional<QString> artist, album;
        const char* song;
        QString page, bar;
    };
    // The two places fall back differently. The page takes artist, then album, then the song's
    // subtitle; the bar leaves the album out. So "album" gives "B" on the page and "S" in the bar.
    // With none of them, or with extras that are not a map, both are empty.
    const Case cases[] = {
        {"artist", u"A"_s, u"B"_s, R"({"subtitle": "S"})", u"A"_s, u"A"_s},
        {"album", std::nullopt, u"B"_s, R"({"subtitle": "S"})", u"B"_s, u"S"_s},
        {"subtitle", std::nullopt, std::nullopt, R"({"subtitle": "S"})", u"S"_s, u"S"_s},
        {"none", std::nullopt, std::nullopt, R"({"title": "T"})", u""_s, u""_s},
        {"not a map", std::nullopt, std::nullopt, R"("text")", u""_s, u""_s},
    };
    for (const Case& c : cases) {
        MediaItem item;
        item.id = u"x"_s;
        item.artist = c.artist;
        item.album = c.album;
        item.extras = parseJson(QByteArrayView(c.song));
        EXPECT_EQ(MediaPlayerProvider::pageSubtitleOf(item), c.page) << c.name;
        EXPECT_EQ(MediaPlayerProvider::barSubtitleOf(item), c.bar) << c.name;
    }
}

// The first entry is taken whatever its size, and an empty list gives an empty address instead of
// an error.
TEST(PlayerThumbnail, IsTheFirstThumbnailsAddress) {
    MediaItem item;
    item.extras = parseJson(QByteArrayView(R"({"thumbnails": [{"url": "https://i/1"}, {"url": "https://i/2"}]})"));
    EXPECT_EQ(MediaPlayerProvider::thumbnailOf(item), u"https://i/1"_s);
    item.extras = parseJson(QByteArrayView(R"({"thumbnails": []})"));
    EXPECT_EQ(MediaPlayerProvider::thumbnailOf(item), QString());
}

TEST(ServiceOffer, TheProvidersOfferTheRegisteredInstances) {
    PlaybackRig rig;
    services::SettingsManager settings;
    // Declared after the services it lists, so it is destroyed first and the registry lets go of
    // them while they still exist.
    RegisteredServices registered;
    registered.add(settings, u"SettingsManager"_s).add(rig.player(), u"MediaPlayer"_s);
    offerServices();
    EXPECT_EQ(SettingsProvider::instance().service(), &settings);
    EXPECT_EQ(MediaPlayerProvider::instance().service(), &rig.player());
    // Nothing was registered under this type, so the provider offers null and offerServices()
    // carries on with the others.
    EXPECT_EQ(LibraryProvider::instance().service(), nullptr);

    // The settings provider tells each notification of the service.
    QSignalSpy changed(&SettingsProvider::instance(), &SettingsProvider::changed);
    settings.setAutofetchSongs(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(SettingsProvider::instance().autofetchSongs());

    // The item actions play through the registered service.
    itemActions().playSong(services::test::songMap(u"p"_s));
    drainEvents();
    EXPECT_EQ(MediaPlayerProvider::instance().videoId(), u"p"_s);
    EXPECT_TRUE(rig.audio().calls.contains(u"play"_s)) << rig.audio().calls.join(u"; "_s).toStdString();

    withdrawServices();
    EXPECT_EQ(SettingsProvider::instance().service(), nullptr);
    EXPECT_EQ(MediaPlayerProvider::instance().service(), nullptr);
    // Read after the withdrawal, because letting go of the service may itself be told as a change.
    // From here the count must not move.
    const int told = int(changed.count());
    settings.setAutofetchSongs(false);
    EXPECT_EQ(changed.count(), told);
}

// Start-up's catalogue addresses reach the import the item actions make,
// in place of the build's.
TEST(ServiceOffer, AnImportAsksTheCatalogueAddressesOfTheRun) {
    ProgramActions program;
    PlaybackRig rig;
    std::shared_ptr<larder::Box> libraryBox = tunora::test::run(larder::Larder().openBox(u"LIBRARY"_s));
    services::LibraryService library(rig.client());
    services::test::CatalogueFakes catalogue;
    // The two fakes stand for the token server and the catalogue. An import needs an answer from
    // both, the token first.
    catalogue.answerToken(u"TOKEN"_s);
    catalogue.servePlaylist(u"37i9"_s, u"Road trip"_s, List{services::test::playlistItem(u"One"_s, {u"A"_s})});
    StartupOptions options;
    // The addresses travel the way a start of the program takes: options, then
    // serviceAddressesOf(), then the registry, where the import finds them.
    options.catalogueApiBase = catalogue.api.baseUrl().toString();
    options.catalogueTokenUrl = catalogue.tokens.url(u"/api/token"_s).toString();
    services::ServiceAddresses addresses = serviceAddressesOf(options);
    // The build may have no credentials; the fakes take any.
    addresses.catalogue.clientId = QString::fromLatin1(services::test::kClientId);
    addresses.catalogue.clientSecret = QString::fromLatin1(services::test::kClientSecret);

    RegisteredServices registered;
    registered.add(rig.client(), u"DEVuduv"_s).add(library, u"LibraryService"_s).add(addresses, u"ServiceAddresses"_s);
    // Runs a stream of states to its end and keeps the last one. The stream is taken by value, so
    // it lives in the coroutine's frame across each wait. A stream without any state would give a
    // default ImportState.
    const auto lastState = [](services::ImportService::States states) -> Task<services::ImportState> {
        services::ImportState last;
        auto it = co_await states.begin();
        while (it != states.end()) {
            last = *it;
            co_await ++it;
        }
        co_return last;
    };
    // The last part of the address, "37i9", is the id that the fake catalogue serves above.
    const services::ImportState last =
        tunora::test::run(lastState(itemActions().importPlaylist(u"https://open.spotify.com/playlist/37i9"_s)));

    EXPECT_TRUE(last.isComplete) << last.message.toStdString();
    // One token serves the whole import, and a playlist of one song fits on one page, so one
    // request each is enough.
    EXPECT_EQ(catalogue.tokens.requests().size(), 1u);
    EXPECT_EQ(catalogue.api.requestsTo(u"/v1/playlists/37i9/tracks"_s).size(), 1u);
    services::test::closeTokenBox();
    // The boxes opened here are closed by hand; the rig closes just its own two.
    tunora::test::run(libraryBox->close());
}

TEST(ItemActionsPlayback, PlayAllStartsWithTheSongAtTheIndex) {
    ProgramActions program;
    PlaybackRig rig;
    RegisteredServices registered;
    registered.add(rig.player(), u"MediaPlayer"_s);
    // Index 1 is "b", and it ends up first in the queue, so the songs before the chosen one do not
    // keep the first place.
    itemActions().playAll(services::test::songList({u"a"_s, u"b"_s, u"c"_s}), 1);
    drainEvents();
    EXPECT_EQ(rig.audio().ids().value(0), u"b"_s) << rig.audio().ids().join(u","_s).toStdString();
}

TEST(ItemActionsPlayback, HandTheirItemsToThePlaybackService) {
    ProgramActions program;
    PlaybackRig rig;
    // Held in an optional so that the test can take the registration back half way through.
    std::optional<RegisteredServices> registered(std::in_place);
    registered->add(rig.player(), u"MediaPlayer"_s);
    itemActions().playAll(services::test::songList({u"a"_s, u"b"_s}), 0);
    drainEvents();
    EXPECT_EQ(rig.audio().ids().value(0), u"a"_s);

    // With an empty list nothing is added or removed: the call moves to index 0, drains and clears
    // the call list, so "a" is surely the current song.
    rig.queue({});
    itemActions().addToQueue(services::test::songMap(u"q"_s));
    drainEvents();
    EXPECT_EQ(rig.audio().ids().last(), u"q"_s);
    itemActions().playNext(services::test::songMap(u"n"_s));
    drainEvents();
    const QStringList ids = rig.audio().ids();
    // "n" has to follow directly after the current "a", while "q" went to the end. With a, b and q
    // queued the order becomes a, n, b, q.
    EXPECT_EQ(ids.value(ids.indexOf(u"a"_s) + 1), u"n"_s) << ids.join(u","_s).toStdString();
    rig.audio().calls.clear();
    // Goes through the registry as well, and is checked by the call it leaves, since the queue
    // does not change.
    itemActions().resumePlayback();
    EXPECT_TRUE(rig.audio().calls.contains(u"play"_s)) << rig.audio().calls.join(u","_s).toStdString();

    // Without a player in the registry the request goes no further (the
    // registry's error is logged); resuming neither.
    registered.reset();
    rig.audio().calls.clear();
    itemActions().playSong(services::test::songMap(u"z"_s));
    itemActions().resumePlayback();
    drainEvents();
    EXPECT_TRUE(rig.audio().calls.isEmpty());
}

TEST(ItemActionsDownloads, HandTheSongToTheDownloadManager) {
    ProgramActions program;
    PlaybackRig rig;
    // The manager keeps its records in this box, which the rig does not open, so the test opens
    // and closes it.
    auto downloadsBox = tunora::test::run(larder::Larder().openBox(u"DOWNLOADS"_s));
    const tunora::test::TempDir downloadsFolder;
    // The storage is given its folder before a FileStorage is made, and one apart from the rig's
    // store.
    tunora::test::run(services::FileStorage::initialise(downloadsFolder.path()));
    FakeShareInterface share;
    FakeFilePicker picker;
    services::SettingsManager settings;
    {
        services::FileStorage storage(share, picker, services::BackupTargets{});
        // Nothing leaves the loopback: the video service is a fake that
        // answers nothing.
        tunora::test::FakeHttpServer video;
        services::DownloadManager::Options options;
        options.unspool.videoOrigin = video.baseUrl();
        // The .invalid domain is reserved and never resolves, so a lookup of this name cannot
        // reach a real host.
        options.unspool.rateLimitDomain = u"rate-limit.invalid"_s;
        // The manager works with the storage, the settings and the client from outside, so it is
        // declared after them and destroyed before them.
        services::DownloadManager manager(storage, settings, rig.client(), options);
        std::optional<RegisteredServices> registered(std::in_place);
        registered->add(manager, u"DownloadManager"_s);

        // The manager records the song and tries it; "d" is no video id the
        // resolution takes, so the record ends "DELETED" without a request.
        itemActions().downloadSong(rig.songMap(u"d"_s));
        ASSERT_TRUE(
            tunora::test::runUntil([&] { return downloadsBox->get(u"d"_s)[u"status"_s].textOr() == u"DELETED"_s; }));
        // The title is still in the record although the download failed: it came from the song map
        // and not from the network.
        EXPECT_EQ(downloadsBox->get(u"d"_s)[u"title"_s].textOr(), u"Song d"_s);

        // A playlist of our own hands over its songs, each recorded in it.
        itemActions().downloadPlaylist(Map{{u"playlistId"_s, u"CSTMPL1"_s},
                                           {u"title"_s, u"Mine"_s},
                                           {u"isPredefined"_s, false},
                                           {u"songs"_s, List{rig.songMap(u"f"_s)}}});
        // Waits until there is a record at all, whatever its status, because the checks concern
        // the playlist noted in it.
        ASSERT_TRUE(tunora::test::runUntil([&] { return downloadsBox->get(u"f"_s).isMap(); }));
        EXPECT_TRUE(downloadsBox->get(u"f"_s)[u"playlists"_s][u"CSTMPL1"_s].isMap());

        // The manager itself lives on; just its entry in the registry is gone, so the missing
        // record of "e" shows that the action looks there.
        registered.reset();
        itemActions().downloadSong(rig.songMap(u"e"_s));
        drainEvents();
        EXPECT_TRUE(downloadsBox->get(u"e"_s).isNull());
        // Downloads started above may still be running. They have to end before the scope destroys
        // the manager and the fake server they talk to.
        EXPECT_TRUE(tunora::test::runUntil([&] { return manager.idle(); }));
    }
    // Closed after the scope, when the manager that writes to it no longer exists.
    tunora::test::run(downloadsBox->close());
}

TEST(ImageColoursTest, TheDominantColourIsTheFullestBucketsAverage) {
    QImage image(10, 10, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    // Three of the ten columns turn blue: 30 pixels against 70 red ones. The red bucket holds one
    // shade, so its average is that exact colour; an average over the whole image would be a mix.
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 10; ++y) {
            image.setPixelColor(x, y, QColor(20, 40, 200));
        }
    }
    EXPECT_EQ(dominantColour(image), QColor(200, 30, 30));

    // Black and white are left out, as a palette's filter does.
    QImage plain(4, 4, QImage::Format_ARGB32);
    plain.fill(Qt::black);
    plain.setPixelColor(0, 0, Qt::white);
    // Fifteen black pixels and one white leave no candidate after the filter, so the result is
    // nothing, not black. A null image ends the same way.
    EXPECT_EQ(dominantColour(plain), std::nullopt);
    EXPECT_EQ(dominantColour(QImage()), std::nullopt);
}

TEST(ImageColoursTest, TheBackgroundTakesTheDominantColourThenTheTargetsInOrder) {
    // A large muted grey-blue, a smaller vivid red and a dark vivid green.
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(QColor(110, 120, 140));
    // Of 200 pixels 60 become red, 30 green, and 110 stay grey-blue, so the three areas differ
    // clearly in size.
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y < 10; ++y) {
            image.setPixelColor(x, y, QColor(230, 20, 20));
        }
    }
    for (int x = 6; x < 9; ++x) {
        for (int y = 0; y < 10; ++y) {
            image.setPixelColor(x, y, QColor(10, 90, 10));
        }
    }
    const Palette palette = paletteOf(image);
    ASSERT_EQ(palette.swatches.size(), 3u);
    // The dominant colour goes by area alone, while the targets go by character: the grey-blue
    // wins by its 110 pixels and is the muted one too.
    EXPECT_EQ(palette.dominant, QColor(110, 120, 140));
    EXPECT_EQ(palette.vibrant, QColor(230, 20, 20));
    EXPECT_EQ(palette.muted, QColor(110, 120, 140));
    EXPECT_EQ(palette.darkVibrant, QColor(10, 90, 10));
    // A target without a fitting swatch stays empty instead of borrowing the nearest colour.
    EXPECT_EQ(palette.darkMuted, std::nullopt);
    EXPECT_EQ(palette.lightVibrant, std::nullopt);
    // The order is dominant, vibrant, muted, dark vibrant. Targets without a colour are passed
    // over, and repeats are kept, so the grey-blue appears twice.
    EXPECT_EQ(backgroundColours(palette), (std::vector<QColor>{QColor(110, 120, 140), QColor(230, 20, 20),
                                                               QColor(110, 120, 140), QColor(10, 90, 10)}));
    // A null image gives a palette without swatches, and from that an empty list, so a caller must
    // be ready for no colours at all.
    EXPECT_TRUE(backgroundColours(paletteOf(QImage())).empty());
}

}  // namespace
}  // namespace tunora::app
