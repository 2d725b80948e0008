// The rules of the playlist window's library row, the add-to-playlist and
// create-playlist windows, the options popup's placement and the import
// progress, against the fake actions.
#include "app/windows/library_windows.h"
#include "app/views/value_variant.h"
#include "app/windows/import_progress.h"
#include "app/windows/modals.h"
#include "app/windows/options_popup_rules.h"
#include "app/windows/playlist_window_model.h"
#include "app/windows/window_rules.h"
#include "fake_actions.h"
#include "platform/json/json.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// Lets the tests write their items as JSON literals; the text is read up to its terminating null.
Map parse(const char* json) { return parseJson(QByteArrayView(json)).toMap(); }

// The inputs are the window's size and the anchor's position and size. In the expected placement
// the first number is the distance from the window's top and the second the distance from its
// right edge.
struct PlacementCase {
    const char* name;
    QSizeF window;
    QPointF anchor;
    QSizeF size;
    PopupPlacement expected;
};

class OptionsPopupPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(OptionsPopupPlacement, UnderTheAnchorInsideTheWindow) {
    const PlacementCase& row = GetParam();
    EXPECT_EQ(placeOptionsPopup(row.window, row.anchor, row.size), row.expected);
}

// UnderTheButton: the top is 60 + 40 + 8 = 108 and the right distance 1000 - 900 - 40 = 60. At x
// 950 that distance would be 10 and is raised to 16; at x 110 it would be 850 and is cut to 1000 -
// 200 - 16 = 784. In the 500 high window the top would be 408 and is held at 200. The 220 wide
// window centres the 200 wide popup with (220 - 200) / 2 = 10, and a window narrower than the
// popup gets 0.
INSTANTIATE_TEST_SUITE_P(
    Table, OptionsPopupPlacement,
    testing::Values(PlacementCase{"UnderTheButton", {1000, 800}, {900, 60}, {40, 40}, {108, 60}},
                    PlacementCase{"NoCloserThanSixteenToTheRight", {1000, 800}, {950, 60}, {40, 40}, {108, 16}},
                    PlacementCase{"NoFartherThanTheWindowAllows", {1000, 800}, {110, 60}, {40, 40}, {108, 784}},
                    PlacementCase{"NoPositionFallsBack", {1000, 800}, {0, 0}, {40, 40}, {60, 16}},
                    PlacementCase{"NoSizeFallsBack", {1000, 800}, {900, 60}, {0, 0}, {60, 16}},
                    PlacementCase{"KeptAboveTheBottom", {1000, 500}, {900, 360}, {40, 40}, {200, 60}},
                    PlacementCase{"TinyWindowTopAndCentred", {220, 200}, {150, 60}, {40, 40}, {0, 10}},
                    PlacementCase{"NarrowerThanThePopup", {150, 800}, {100, 60}, {40, 40}, {108, 0}}),
    [](const testing::TestParamInfo<PlacementCase>& row) { return std::string(row.param.name); });

// The same input as UnderTheButton, turned into a corner: the distance from the right becomes an x
// by taking it and the popup's width of 200 from the window's width, 1000 - 60 - 200 = 740.
TEST(WindowRulesPlacement, GivesTheTopLeftCorner) {
    const QPointF corner = WindowRules().optionsPopupPosition(1000, 800, QPointF(900, 60), QSizeF(40, 40));
    EXPECT_EQ(corner, QPointF(1000 - 60 - 200, 108));
}

TEST(PlaylistWindowModelTest, RemovingAsksFirstAndAddingNever) {
    FakeActions actions;
    const Map saved = parse(R"({"playlistId":"PL1","title":"Saved","isPredefined":true})");
    actions.library.insert(u"PL1"_s, saved);
    // One answer for each of the two removals, used in order: No first, then Yes. asked is both
    // the index and the count checked at the end.
    std::vector<bool> answers{false, true};
    int asked = 0;
    // Plays the user: it answers inside the signal, with the id that came with the question. The
    // connection is kept because Modals::instance() is shared and the lambda refers to locals of
    // this test, so it has to be cut before they go out of scope.
    const auto connection =
        QObject::connect(&Modals::instance(), &Modals::confirmRequested,
                         [&](int id, const QString& message, const QString&, const QString&) {
                             EXPECT_EQ(message, u"Are you sure you want to delete this item?"_s);
                             Modals::instance().answerConfirm(id, answers[static_cast<std::size_t>(asked++)]);
                         });

    PlaylistWindowModel model;
    model.setItem(toVariant(saved));
    EXPECT_TRUE(model.inLibrary());
    test::run(model.toggleLibraryTask());  // No: nothing changes, nothing shows
    EXPECT_TRUE(actions.library.contains(u"PL1"_s));
    EXPECT_TRUE(actions.messages.isEmpty());
    test::run(model.toggleLibraryTask());  // Yes: removed
    EXPECT_FALSE(actions.library.contains(u"PL1"_s));
    EXPECT_EQ(actions.messages, QStringList{u"Removed from Library"_s});

    // The same item is set again after its removal, and the model now reports it as not in the
    // library, so the next toggle takes the adding path.
    model.setItem(toVariant(saved));
    EXPECT_FALSE(model.inLibrary());
    test::run(model.toggleLibraryTask());
    // Still the two questions from the removals: adding went through without a third.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(actions.library.contains(u"PL1"_s));
    EXPECT_EQ(actions.messages.last(), u"Added to Library"_s);
    QObject::disconnect(connection);
}

TEST(PlaylistWindowModelTest, ActionsAndRows) {
    FakeActions actions;
    // An artist item with both a playlistId and a browseId: it offers the radio and the artists
    // but neither rename nor album, and its share link is built from the browseId as /channel/UC1.
    const Map artist = parse(
        R"({"type":"ARTIST","title":"Band","playlistId":"RD1","endpoint":{"browseId":"UC1"},
            "artists":[{"name":"Band","endpoint":{"browseId":"UC1"}}],"thumbnails":[{"url":"https://img/a"}]})");
    PlaylistWindowModel model;
    model.setShareOrigin(u"https://music.example"_s);
    model.setItem(toVariant(artist));
    EXPECT_TRUE(model.showRadio());
    EXPECT_TRUE(model.showArtists());
    EXPECT_FALSE(model.showRename());
    EXPECT_FALSE(model.showAlbum());
    EXPECT_EQ(model.thumbnail(), u"https://img/a"_s);

    model.playNext();
    ASSERT_EQ(actions.nexts.size(), 1u);
    EXPECT_FALSE(actions.nexts[0].identical(artist));  // a copy
    EXPECT_EQ(actions.resumes, 1);
    model.startRadio();
    ASSERT_EQ(actions.radios.size(), 1u);
    EXPECT_TRUE(actions.radios[0].second);
    model.download();
    EXPECT_EQ(actions.playlistDownloads.size(), 1u);
    // share() returns the link and also hands it to the actions, so both ends are checked. The
    // link starts with the origin given to setShareOrigin() above.
    EXPECT_EQ(model.share(), u"https://music.example/channel/UC1"_s);
    EXPECT_EQ(actions.shared, QStringList{u"https://music.example/channel/UC1"_s});
    EXPECT_EQ(actions.messages, (QStringList{u"Songs will start playing soon."_s, u"Download started..."_s}));

    // The spy has to exist before openArtists() runs, since it records just what is emitted after
    // its construction. The second argument is the item's thumbnail, the same address thumbnail()
    // returned.
    QSignalSpy artists(&Modals::instance(), &Modals::artistsRequested);
    model.openArtists();
    ASSERT_EQ(artists.size(), 1);
    EXPECT_EQ(artists[0][1].toString(), u"https://img/a"_s);

    // A custom playlist renames, and shares nothing.
    QSignalSpy renames(&Modals::instance(), &Modals::renameRequested);
    // The same model takes another item, so what it shows must follow the new one. actions.shared
    // still holds the one link from the artist, which proves that the empty share() passed nothing
    // on.
    model.setItem(toVariant(parse(R"({"playlistId":"CSTMPL1","title":"Mine","isPredefined":false})")));
    EXPECT_TRUE(model.showRename());
    EXPECT_FALSE(model.showShare());
    EXPECT_EQ(model.share(), QString());
    EXPECT_EQ(actions.shared.size(), 1);
    model.rename();
    ASSERT_EQ(renames.size(), 1);
    // The rename request carries the current title first and the playlist's id second.
    EXPECT_EQ(renames[0][0].toString(), u"Mine"_s);
    EXPECT_EQ(renames[0][1].toString(), u"CSTMPL1"_s);
}

TEST(PlaylistWindowModelTest, AlbumPushesAndAnItemWithoutIdSavesNothing) {
    FakeActions actions;
    PlaylistWindowModel model;
    // The item has an endpoint of its own, UC9, next to the album's MPRE1. The pushed page must
    // carry the album's, so mixing up the two would show here.
    model.setItem(toVariant(parse(R"({"title":"X","album":{"name":"A","endpoint":{"browseId":"MPRE1"}},
                                      "endpoint":{"browseId":"UC9"}})")));
    model.openAlbum();
    ASSERT_EQ(actions.pushed.size(), 1u);
    EXPECT_EQ(actions.pushed[0].first, u"/browse"_s);
    EXPECT_EQ(actions.pushed[0].second[u"endpoint"_s][u"browseId"_s].textOr(), u"MPRE1"_s);
    // There is no playlistId to save under, so the task ends without a library entry and without a
    // message.
    test::run(model.toggleLibraryTask());
    EXPECT_TRUE(actions.library.isEmpty());
    EXPECT_TRUE(actions.messages.isEmpty());
}

TEST(AddToPlaylistModelTest, RowsTickAndAdd) {
    FakeActions actions;
    // The two playlists differ on purpose in what they contain: the first has a song and a
    // thumbnail, while the second has neither key, so its row must fall back to a count of 0 and
    // an empty artwork.
    actions.ownPlaylists = parse(
        R"({"CSTMPL1":{"title":"Road","isPredefined":false,"songs":[{"videoId":"v1"}],
                       "thumbnails":[{"url":"https://img/p=w540-h225"}]},
            "CSTMPL2":{"title":"Empty","isPredefined":false}})");
    AddToPlaylistModel model;
    const Map song = parse(R"({"videoId":"v1","title":"Song"})");
    model.setSong(toVariant(song));
    ASSERT_EQ(model.rowCount(), 2);
    const auto role = [&](int row, int name) { return model.data(model.index(row), name); };
    EXPECT_EQ(role(0, AddToPlaylistModel::TitleRole).toString(), u"Road"_s);
    EXPECT_EQ(role(0, AddToPlaylistModel::SongCountRole).toInt(), 1);
    // The size in the address is rewritten for the row: w540-h225 becomes w60-h60.
    EXPECT_EQ(role(0, AddToPlaylistModel::ArtworkRole).toString(), u"https://img/p=w60-h60"_s);
    // Road's songs include v1, the videoId of the song given to setSong(), so this row is ticked
    // and add(0) below is refused.
    EXPECT_TRUE(role(0, AddToPlaylistModel::HoldsSongRole).toBool());
    EXPECT_EQ(role(1, AddToPlaylistModel::SongCountRole).toInt(), 0);
    EXPECT_EQ(role(1, AddToPlaylistModel::ArtworkRole).toString(), QString());
    EXPECT_FALSE(role(1, AddToPlaylistModel::HoldsSongRole).toBool());

    EXPECT_FALSE(model.add(0));  // holds the song already
    QSignalSpy finished(&model, &AddToPlaylistModel::finished);
    // add() returns true at once while the adding itself completes later, so the test runs the
    // event loop until finished arrives before it looks at the actions.
    EXPECT_TRUE(model.add(1));
    ASSERT_TRUE(test::runUntil([&] { return !finished.isEmpty(); }));
    finished.clear();
    // A single addition, for CSTMPL2, also shows that the refused add(0) sent nothing.
    ASSERT_EQ(actions.additions.size(), 1u);
    EXPECT_EQ(actions.additions[0].second, u"CSTMPL2"_s);
    EXPECT_EQ(actions.messages, QStringList{u"Added to Playlist"_s});

    QSignalSpy create(&Modals::instance(), &Modals::createPlaylistRequested);
    model.createPlaylist();
    ASSERT_EQ(create.size(), 1);
    // The song travels with the request, so the create window can put it in the new playlist.
    EXPECT_EQ(fromVariant(create[0][0])[u"videoId"_s].textOr(), u"v1"_s);
}

TEST(CreatePlaylistModelTest, ShowsTheLibrarysAnswerAfterClosing) {
    FakeActions actions;
    CreatePlaylistModel model;
    QSignalSpy finished(&model, &CreatePlaylistModel::finished);
    // Three rounds on one model: no item, a song, and a blank name with the item cleared again.
    // finished comes in each round, the refused name included, and is awaited before the next
    // create() so that the messages keep their order.
    model.create(u"Road"_s);
    ASSERT_TRUE(test::runUntil([&] { return !finished.isEmpty(); }));
    finished.clear();
    model.setItem(toVariant(parse(R"({"videoId":"v1","title":"Song"})")));
    model.create(u"Trip"_s);
    ASSERT_TRUE(test::runUntil([&] { return !finished.isEmpty(); }));
    finished.clear();
    model.setItem({});
    model.create(u"  "_s);
    ASSERT_TRUE(test::runUntil([&] { return !finished.isEmpty(); }));
    finished.clear();
    EXPECT_EQ(actions.messages,
              (QStringList{u"Playlist Road created"_s, u"Song added to Trip"_s, u"Playlist name can't be empty"_s}));
    // Without an item the creation carries a null value, and with one it carries the song's map.
    EXPECT_TRUE(actions.creations[0].second.isNull());
    EXPECT_TRUE(actions.creations[1].second.isMap());
}

TEST(ImportProgressTest, FollowsTheStatesUntilReleased) {
    FakeActions actions;
    // The first number is the total and the second how much is done; the two flags at the end mark
    // completion and failure.
    actions.importStates = {{0, 0, u"Connecting to Spotify..."_s, false, false},
                            {40, 0, u"Created Playlist: Road"_s, false, false},
                            {40, 10, u"Imported: Song"_s, false, false},
                            {0, 10, u"Searching: Other"_s, false, false},
                            {40, 40, u"Import Complete"_s, true, false}};
    QSignalSpy requested(&Modals::instance(), &Modals::importDialogRequested);
    Modals::instance().importPlaylist(u"https://link"_s);
    ASSERT_EQ(requested.size(), 1);
    auto* progress = requested[0][0].value<ImportProgress*>();
    EXPECT_EQ(progress->message(), u"Starting..."_s);
    // -1 stands for no known fraction, which is what the dialog has before any state with a total
    // arrives.
    EXPECT_EQ(progress->progress(), -1);
    std::vector<double> seen;
    // Connected after importPlaylist() has returned, yet the handler still sees all five states,
    // because they are delivered while runUntil() turns the event loop.
    QObject::connect(progress, &ImportProgress::changed, [&] { seen.push_back(progress->progress()); });
    ASSERT_TRUE(test::runUntil([&] { return progress->finished(); }));
    // A state of no total keeps the fraction it had.
    EXPECT_EQ(seen, (std::vector<double>{-1, 0, 0.25, 0.25, 1}));
    EXPECT_TRUE(progress->complete());
    EXPECT_FALSE(progress->failed());
    EXPECT_EQ(actions.imports, QStringList{u"https://link"_s});
    // QPointer turns null when the object is destroyed, so the test can watch the deletion without
    // touching freed memory.
    QPointer<ImportProgress> gone(progress);
    progress->release();
    // release() deletes by a posted event. No event loop is running at this point, so the deferred
    // deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

TEST(ImportProgressTest, AReleasedDialogDropsLaterStatesAndTheImportGoesOn) {
    FakeActions actions;
    actions.importStates = {{0, 0, u"Importing YouTube Playlist..."_s, false, false},
                            {1, 1, u"Playlist imported"_s, true, false}};
    auto* progress = new ImportProgress();
    QPointer<ImportProgress> gone(progress);
    auto states = actions.importPlaylist(u"x"_s);
    progress->listen(std::move(states));
    // Released before the event loop has turned, so the dialog is gone while states are still to
    // come.
    progress->release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    // The condition is never true, so this simply runs the event loop for 20 ms and gives the
    // remaining states time to arrive with no dialog to show them.
    test::runUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(actions.imports.size(), 1);

    // Lives on the stack and is therefore never released. A failed state also counts as finished,
    // and with a total of 0 the progress stays at its initial -1.
    ImportProgress invalid;
    invalid.show({0, 0, u"Invalid URL"_s, false, true});
    EXPECT_TRUE(invalid.failed());
    EXPECT_TRUE(invalid.finished());
    EXPECT_EQ(invalid.progress(), -1);
}

}  // namespace
}  // namespace tunora::app
