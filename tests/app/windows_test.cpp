// The option windows' rules: the favourite record and its toggle on a real
// box, the song window's rows and link, the confirm sheet's answers, and the
// program's own actions: window messages on BottomMessage, links through the
// share interface.
#include "app/shell/bottom_message.h"
#include "app/views/item_actions.h"
#include "app/views/value_variant.h"
#include "app/windows/modals.h"
#include "app/windows/playlist_window_model.h"
#include "app/windows/playlist_window_rules.h"
#include "app/windows/song_window_model.h"
#include "fake_actions.h"
#include "larder/larder.h"
#include "platform/json/json.h"
#include "platform/share/fake_share.h"
#include "program_actions.h"
#include "registered_services.h"
#include "services/library/favourites.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

// The test data is written as JSON text. The map keeps its keys in the order typed, and the record
// test below depends on that when it compares the list of keys.
Map parse(const char* json) { return parseJson(QByteArrayView(json)).toMap(); }

// Gives a test a real box in a folder of its own. GoogleTest builds a new fixture for each test,
// so the box starts empty and the first toggle of a song can be expected to add it.
class FavouritesTest : public testing::Test {
  protected:
    void SetUp() override {
        // init names the folder that openBox then works in, so it has to come first. Larder() is
        // written anew for the second call, so the folder must be state that both calls share.
        larder::Larder().init(dir_.path());
        box_ = test::run(larder::Larder().openBox(u"FAVOURITES"_s));
    }
    // Waits for the close to finish while the folder still exists: dir_ is destroyed only with the
    // fixture, after TearDown.
    void TearDown() override { test::run(box_->close()); }

    // Declared before box_ because members are destroyed in reverse order: the test's handle on
    // the box goes first and the folder under it last.
    test::TempDir dir_;
    std::shared_ptr<larder::Box> box_;
};

// The song brings a createdAt of its own, 5, which the record must replace with the time passed
// in, while the other keys come over unchanged.
TEST(FavouriteRecordTest, CopiesEveryKeyAndStampsTheTime) {
    const Map song = parse(R"({"videoId":"v","title":"T","status":"DOWNLOADED","createdAt":5})");
    const Map record = services::makeFavouriteRecord(song, 1700000000123);
    // 1700000000123 does not fit in 32 bits, so a stamp narrowed on its way into the record would
    // fail here.
    EXPECT_EQ(record.value(u"createdAt"_s), Value(std::int64_t(1700000000123)));
    EXPECT_EQ(record.value(u"status"_s).toText(), u"DOWNLOADED"_s);
    EXPECT_EQ(record.keys(), (QStringList{u"videoId"_s, u"title"_s, u"status"_s, u"createdAt"_s}));
    EXPECT_EQ(song.value(u"createdAt"_s), Value(5));  // the song itself is untouched
}

// One call does both jobs: it adds a song whose videoId is not in the box and removes one whose
// videoId is. The call with 42 adds v1 and the call with 43 takes it out again.
TEST_F(FavouritesTest, ToggleAddsThenRemoves) {
    const Map song = parse(R"({"videoId":"v1","title":"T"})");
    test::run(services::toggleFavourite(*box_, song, 42));
    EXPECT_TRUE(services::isFavourite(*box_, song));
    EXPECT_EQ(box_->get(u"v1"_s)[u"createdAt"_s], Value(42));
    test::run(services::toggleFavourite(*box_, song, 43));
    EXPECT_FALSE(services::isFavourite(*box_, song));
    // The box is empty again by now, so the length of 0 below shows that a song without a videoId
    // leaves no entry.
    test::run(services::toggleFavourite(*box_, parse(R"({"title":"no id"})"), 44));
    EXPECT_EQ(box_->length(), 0);
}

// Checks favourite() after a write made through the model and after one made directly on the box.
// Both come back through the box's listeners, so the test waits for the signal each time before it
// looks.
TEST_F(FavouritesTest, SongWindowFollowsTheBox) {
    FakeActions actions;
    SongWindowModel model;
    // The function passed with the box is the model's clock. A fixed 7 keeps the test independent
    // of the real time.
    model.setFavourites(box_, [] { return std::int64_t(7); });
    model.setItem(toVariant(parse(R"({"videoId":"v1","title":"T"})")));
    int changes = 0;
    // Connected only once the box and the item are set, so that signals sent while the model is
    // being filled are not counted and the toggle brings the count to exactly 1.
    QObject::connect(&model, &SongWindowModel::favouriteChanged, [&changes] { ++changes; });
    EXPECT_FALSE(model.favourite());
    model.toggleFavourite();
    // The box tells its listeners after the write.
    ASSERT_TRUE(test::runUntil([&] { return changes == 1; }));
    EXPECT_TRUE(model.favourite());
    // A write by someone else (the now-playing page) shows too.
    test::run(box_->remove(u"v1"_s));
    ASSERT_TRUE(test::runUntil([&] { return changes == 2; }));
    EXPECT_FALSE(model.favourite());
}

TEST(SongWindowModelTest, RowsAndLink) {
    // Never passed to the model, yet share() below ends up in actions.shared: the object stands in
    // for the program's actions simply by existing, so it must be built before the model acts and
    // outlive those calls.
    FakeActions actions;
    SongWindowModel model;
    model.setShareOrigin(u"https://music.example"_s);
    // The item has neither an "album" nor a "status" key, which is why the album row is hidden and
    // the download row is offered.
    model.setItem(toVariant(parse(R"({"videoId":"v1","title":"T","artists":[],"type":"VIDEO"})")));
    EXPECT_TRUE(model.showArtists());  // an empty list still offers the row
    EXPECT_FALSE(model.showAlbum());
    EXPECT_TRUE(model.showDownload());
    EXPECT_TRUE(model.isVideo());
    EXPECT_EQ(model.shareLink(), u"https://music.example/watch?v=v1"_s);
    EXPECT_EQ(model.share(), u"https://music.example/watch?v=v1"_s);
    EXPECT_EQ(actions.shared, QStringList{u"https://music.example/watch?v=v1"_s});
    // The new item replaces the old one whole, and the rows are worked out again from it: the
    // DOWNLOADED status takes the download row away and the album brings the album row in.
    model.setItem(toVariant(parse(R"({"videoId":"v1","status":"DOWNLOADED","album":{"name":"A"}})")));
    EXPECT_FALSE(model.showDownload());
    EXPECT_TRUE(model.showAlbum());
}

TEST(SongWindowModelTest, ActionsHandOverCopies) {
    FakeActions actions;
    SongWindowModel model;
    const Map song = parse(R"({"videoId":"v1","title":"T"})");
    model.setItem(toVariant(song));
    model.playNext();
    model.addToQueue();
    model.startRadio();
    model.download();
    // ASSERT and not EXPECT, because the next line indexes the list and would read past its end if
    // it were empty.
    ASSERT_EQ(actions.nexts.size(), 1u);
    // identical() asks whether two maps are one and the same object, which a comparison of
    // contents cannot tell. A separate map means that a change to the one handed over does not
    // show in the model's item.
    EXPECT_FALSE(actions.nexts[0].identical(model.itemMap()));
    EXPECT_EQ(actions.queued[0], song);
    ASSERT_EQ(actions.radios.size(), 1u);
    EXPECT_FALSE(actions.radios[0].second);
    EXPECT_EQ(actions.downloads.size(), 1u);
    EXPECT_EQ(actions.messages, QStringList{u"Download started..."_s});
}

// No fake actions: the windows' models reach the program's own, which show
// messages on BottomMessage and share through the share interface start-up
// hands them (here a fake that records the links).
class ProgramActionsTest : public testing::Test {
  protected:
    // BottomMessage is one instance for the whole process, so a message of an earlier test may
    // still be up. The duration is cut to 1 ms and the queue left to run dry before the recorder
    // is connected, so that shown_ holds this test's texts only.
    void SetUp() override {
        messages_.setDuration(std::chrono::milliseconds(1));
        ASSERT_TRUE(test::runUntil([this] { return !messages_.showing(); }));
        // context_ is the receiver, so the connection ends when the fixture is destroyed, although
        // messages_ lives on. The check of showing() leaves out changes of the text that come with
        // no message on show.
        QObject::connect(&messages_, &BottomMessage::textChanged, &context_, [this] {
            if (messages_.showing()) {
                shown_.append(messages_.text());
            }
        });
        registered_.emplace();
        registered_->add<ShareInterface>(share_, u"ShareInterface"_s);
    }
    void TearDown() override {
        // A test may already have emptied the registry, and resetting an empty optional does
        // nothing. The duration is put back next because the shared instance carries it into later
        // tests.
        registered_.reset();
        messages_.setDuration(BottomMessage::kDuration);
    }
    // Every text BottomMessage showed, once its queue has run dry.
    QStringList shown() {
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this function
        // has to return one.
        EXPECT_TRUE(test::runUntil([this] { return !messages_.showing(); }));
        return shown_;
    }

    ProgramActions program_;
    BottomMessage& messages_ = BottomMessage::instance();
    FakeShareInterface share_;
    // Optional so that a test can drop the registry halfway and see what sharing does without it.
    std::optional<RegisteredServices> registered_;
    QObject context_;
    QStringList shown_;
};

TEST_F(ProgramActionsTest, WindowMessagesShowAsBottomMessages) {
    SongWindowModel model;
    model.setItem(toVariant(parse(R"({"videoId":"v1","title":"T"})")));
    model.download();
    EXPECT_EQ(shown(), (QStringList{u"Download started..."_s}));
}

// The third share must leave no trace: two links and two messages are expected from three calls.
// The two messages have the same text, so the second must not be swallowed as a repeat of the
// first.
TEST_F(ProgramActionsTest, ShareRowsHandTheExactLinkToTheShareInterface) {
    SongWindowModel song;
    song.setShareOrigin(u"https://music.example"_s);
    song.setItem(toVariant(parse(R"({"videoId":"v1"})")));
    song.share();
    PlaylistWindowModel playlist;
    playlist.setShareOrigin(u"https://music.example"_s);
    playlist.setItem(toVariant(parse(R"({"playlistId":"PL1","isPredefined":true})")));
    playlist.share();
    // A playlist of the user's own has no link: nothing is shared or said.
    playlist.setItem(toVariant(parse(R"({"playlistId":"CSTMPL1","isPredefined":false})")));
    playlist.share();
    EXPECT_EQ(share_.links,
              (QStringList{u"https://music.example/watch?v=v1"_s, u"https://music.example/playlist?list=PL1"_s}));
    EXPECT_EQ(shown(), (QStringList{u"Copied to Clipboard"_s, u"Copied to Clipboard"_s}));
}

TEST_F(ProgramActionsTest, OnlyATakenLinkIsReported) {
    struct Case {
        const char* name;
        std::optional<QString> answer;  // nothing: the share fails
        bool told;
    };
    // The outcomes differ in two ways: a declined link still reached the interface and is
    // recorded, but no message follows, while a failed share records no link at all.
    for (const Case& c : {Case{"taken", kShareSuccess, true}, Case{"declined", kShareDismissed, false},
                          Case{"failed", std::nullopt, false}}) {
        SCOPED_TRACE(c.name);
        // The fixture is shared by the three rounds, so the texts and links of one round are
        // dropped before the next.
        shown_.clear();
        share_.links.clear();
        share_.answer = c.answer.value_or(kShareSuccess);
        share_.failure = c.answer ? std::nullopt : std::optional(u"no clipboard"_s);
        itemActions().shareLink(u"https://music.example/watch?v=v1"_s);
        EXPECT_EQ(share_.links.size(), c.answer ? 1 : 0);
        EXPECT_EQ(shown(), c.told ? QStringList{u"Copied to Clipboard"_s} : QStringList());
    }
    // Without a share interface in the registry nothing is shared and
    // nothing is said (the registry's error is logged).
    registered_.reset();
    shown_.clear();
    itemActions().shareLink(u"https://music.example/watch?v=v1"_s);
    EXPECT_EQ(shown(), QStringList());
}

TEST(ConfirmTest, OnlyTheDoneButtonAnswersTrue) {
    Modals modals(nullptr);
    int asked = 0;
    // Starts as "unset" so that the empty text expected later must have come from the signal and
    // cannot be the variable's initial value.
    QString cancel = u"unset"_s;
    // Answers from inside the signal, before the awaiting side can have seen the request finish.
    // The first sheet has asked at 1 and gets false, the second has asked at 2 and gets true.
    QObject::connect(&modals, &Modals::confirmRequested,
                     [&](int id, const QString&, const QString& cancelText, const QString&) {
                         ++asked;
                         cancel = cancelText;
                         // The first sheet is dismissed, the second done.
                         modals.answerConfirm(id, asked == 2);
                         modals.answerConfirm(id, true);  // a late second answer changes nothing
                     });
    EXPECT_FALSE(test::run(modals.showConfirmBottomModal(u"Delete?"_s)));
    EXPECT_TRUE(cancel.isEmpty());
    EXPECT_TRUE(test::run(modals.showConfirmBottomModal(u"Delete?"_s, u"Keep"_s, u"Delete"_s)));
    EXPECT_EQ(cancel, u"Keep"_s);
    EXPECT_EQ(modals.pendingConfirms(), 0);
    modals.answerConfirm(99, true);  // unknown: ignored
}

// The counterpart of the test above: the answer comes from a timer, while the caller is already
// waiting. The lambda holds id by reference, so it reads the number at the moment it fires, after
// confirmRequested has stored it.
TEST(ConfirmTest, AnAnswerAfterTheAwaitResumesFromTheLoop) {
    Modals modals(nullptr);
    int id = 0;
    QObject::connect(&modals, &Modals::confirmRequested,
                     [&](int requested, const QString&, const QString&, const QString&) { id = requested; });
    QTimer::singleShot(5, [&] { modals.answerConfirm(id, true); });
    EXPECT_TRUE(test::run(modals.showConfirmBottomModal(u"Sure?"_s)));
}

// The rows follow from which keys an item has. The saved playlist has a playlistId but gets no
// radio row, and the album, which has none, takes its library key from the endpoint's browseId.
TEST(PlaylistWindowRules, RowsByKind) {
    const Map custom = parse(R"({"playlistId":"local-1","isPredefined":false,"title":"Mine"})");
    const Map saved = parse(R"({"playlistId":"PL1","isPredefined":true,"artists":[{"name":"A"}]})");
    const Map artist = parse(R"({"type":"ARTIST","playlistId":"RD1","endpoint":{"browseId":"UC1"},"artists":[]})");
    const Map album = parse(R"({"type":"ALBUM","endpoint":{"browseId":"MPRE1"}})");
    EXPECT_TRUE(playlistShowsRename(custom));
    EXPECT_FALSE(playlistShowsRename(saved));
    EXPECT_FALSE(playlistShowsRename(album));  // no "isPredefined": not one of ours
    EXPECT_TRUE(playlistShowsRadio(artist));
    EXPECT_FALSE(playlistShowsRadio(saved));
    EXPECT_TRUE(playlistShowsArtists(saved));
    EXPECT_FALSE(playlistShowsArtists(artist));  // an empty list hides the row
    EXPECT_EQ(playlistLibraryKey(album), u"MPRE1"_s);
    EXPECT_EQ(playlistLibraryKey(saved), u"PL1"_s);
}

// The type picks the form of the link: an artist's comes from the browseId and a playlist's from
// the playlistId. An album that has only a browseId, or an artist without an endpoint, gives no
// link.
TEST(PlaylistWindowRules, ShareLinks) {
    const QString origin = u"https://music.example"_s;
    EXPECT_EQ(playlistShareLink(parse(R"({"type":"ARTIST","endpoint":{"browseId":"UC1"}})"), origin),
              std::optional<QString>(u"https://music.example/channel/UC1"_s));
    EXPECT_EQ(playlistShareLink(parse(R"({"type":"PLAYLIST","playlistId":"PL1"})"), origin),
              std::optional<QString>(u"https://music.example/playlist?list=PL1"_s));
    // A key of our own library means nothing to the service.
    EXPECT_EQ(playlistShareLink(parse(R"({"playlistId":"local-1","isPredefined":false})"), origin), std::nullopt);
    EXPECT_EQ(playlistShareLink(parse(R"({"type":"ALBUM","endpoint":{"browseId":"MPRE1"}})"), origin), std::nullopt);
    EXPECT_EQ(playlistShareLink(parse(R"({"type":"ARTIST"})"), origin), std::nullopt);
}

// Spaces count only in deciding whether a name is blank. A name that passes keeps them, so " Road
// trip " comes back with both its outer spaces.
TEST(RenameTest, BlankNamesPassNoneAndOthersPassAsTyped) {
    EXPECT_EQ(Modals::nameFromField(u"   "_s), std::nullopt);
    EXPECT_EQ(Modals::nameFromField(QString()), std::nullopt);
    EXPECT_EQ(Modals::nameFromField(u" Road trip "_s), std::optional<QString>(u" Road trip "_s));
}

// The blank name still goes to the rename action, as nullopt, and the message follows from that.
// The handler checks that no message exists yet when the sheet closes, which fixes the order of
// the two.
TEST(RenameTest, TheSheetClosesThenTheMessageShows) {
    FakeActions actions;
    Modals modals(nullptr);
    QStringList order;
    QObject::connect(&modals, &Modals::renameFinished, [&](const QString& key) {
        order.append(u"closed "_s + key);
        EXPECT_TRUE(actions.messages.isEmpty());
    });
    test::run(modals.renameTask(u"key1"_s, u"  "_s));
    ASSERT_EQ(actions.renames.size(), 1u);
    EXPECT_EQ(actions.renames[0].second, std::nullopt);
    EXPECT_EQ(order, QStringList{u"closed key1"_s});
    EXPECT_EQ(actions.messages, QStringList{u"Playlist name can't be empty"_s});
}

}  // namespace
}  // namespace tunora::app
