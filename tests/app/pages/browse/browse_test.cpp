// The browse page's holder against a loopback fake of the music service's
// browse endpoint, through a real client: the recorded album page and small
// artist and playlist pages, what the header card offers for each, its
// buttons' actions, the shelves' forms, paging, failures (of the page, of a
// next page, of a reload), the offline guard's reload and the holder's
// lifetime.

#include "app/pages/browse/browse_cubit.h"

#include "app/registry/service_locator.h"
#include "app/views/item_list_model.h"
#include "app/views/section_list_model.h"
#include "fake_actions.h"
#include "fake_browse_service.h"
#include "larder/larder.h"
#include "platform/core/error.h"
#include "platform/json/json.h"
#include "services/library/library_service.h"
#include "support/event_loop.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

using tunora::test::FakeBrowseService;
using tunora::test::run;
using tunora::test::runUntil;

// A member of tests/data/browse/pages.json, as the service sends it.
QByteArray page(const char* member) {
    // The file is read and parsed on the first call, and later calls use the same parsed value.
    static const Value all =
        parseJson(QByteArrayView(tunora::test::readFixture(tunora::test::testData(u"browse/pages.json"_s))));
    // A misspelt member yields a value that is no map, so the check below fails with the member's
    // name.
    const Value& answer = all[QString::fromUtf8(member)];
    EXPECT_TRUE(answer.isMap()) << member;
    return writeJson(answer);
}

// Builds the extra in the form the holder reads. Tests compare its endpoint as a whole, so
// "params" has to come through unchanged as well as the id.
Value extraFor(const QString& browseId, bool isMore = false) {
    return Map{{u"endpoint"_s, Map{{u"browseId"_s, browseId}, {u"params"_s, u"P"_s}}}, {u"isMore"_s, isMore}};
}

// The bodies of each shelf shown ("column", "songs", "cards") and their
// items' video ids (or titles), "a,b|c".
QStringList bodies(const SectionListModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        out.append(model.data(model.index(row), SectionListModel::BodyRole).toString());
    }
    return out;
}
QString shelves(const SectionListModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        // The model travels through the role as a QObject pointer. The cast is not checked, so
        // each row must hold an ItemListModel.
        auto* items =
            qobject_cast<ItemListModel*>(model.data(model.index(row), SectionListModel::ItemsRole).value<QObject*>());
        QStringList ids;
        for (const Value& item : items->items()) {
            // Cards without a video id appear by title, which is how "Album MPREb_one" gets into
            // an expected string.
            ids.append(item[u"videoId"_s].textOr(item[u"title"_s].textOr()));
        }
        out.append(ids.join(u','));
    }
    return out.join(u'|');
}

// A library service over a store of its own, registered while it lives: the
// holder follows its changes.
class RegisteredLibrary {
  public:
    // The store's folder and the open LIBRARY box come first, then the service, and last its
    // registration. Create this before the holder, so that the holder finds a service to follow
    // and is destroyed before it.
    explicit RegisteredLibrary(devuduv::DEVuduv& client) {
        larder::Larder().init(dir_.path());
        box_ = run(larder::Larder().openBox(u"LIBRARY"_s));
        service_ = std::make_shared<services::LibraryService>(client);
        sl().registerSingleton(service_, u"LibraryService"_s);
    }
    // Both references to the service go before the box is closed, so it is not left working on a
    // closed box. The folder is the first member and therefore the last to be removed.
    ~RegisteredLibrary() {
        sl().clear();
        service_.reset();
        run(box_->close());
    }
    RegisteredLibrary(const RegisteredLibrary&) = delete;
    RegisteredLibrary& operator=(const RegisteredLibrary&) = delete;

    services::LibraryService& service() { return *service_; }

  private:
    tunora::test::TempDir dir_;
    std::shared_ptr<larder::Box> box_;
    std::shared_ptr<services::LibraryService> service_;
};

// Joins the loopback service, whose real client the holders use, with fake actions that record
// what a holder does.
class BrowseCubitTest : public testing::Test {
  protected:
    // A holder of the page `browseId`, its first page shown.
    std::unique_ptr<BrowseCubit> open(const QString& browseId, bool isMore = false) {
        auto holder = std::make_unique<BrowseCubit>(service.client(), extraFor(browseId, isMore));
        // Leaving Loading can mean Success or Error, so callers check which. A timeout marks the
        // test as failed but still returns the holder.
        EXPECT_TRUE(runUntil([&] { return holder->state() != PageCubit::State::Loading; }));
        return holder;
    }

    FakeBrowseService service;
    FakeActions actions;
};

TEST_F(BrowseCubitTest, TheRecordedAlbumPageShowsItsHeaderAndTracks) {
    TUNORA_NEED_SHARED_FIXTURES();
    service.answer(
        u"MPREb_album"_s,
        tunora::test::readFixture(tunora::test::sharedFixture(u"music/get_album_not_signed_in_20250611.json"_s)));
    const auto holder = open(u"MPREb_album"_s);
    ASSERT_EQ(holder->state(), PageCubit::State::Success) << holder->errorText().toStdString();
    // The whole album takes a single request, with no continuation followed.
    EXPECT_EQ(service.asked(), QStringList{u"MPREb_album"_s});

    EXPECT_EQ(holder->title(), u"Beatles '64 (Music from the Disney+ Documentary)"_s);
    EXPECT_EQ(holder->subtitle(), u"Album • 2024"_s);
    EXPECT_TRUE(holder->hasHeaderCard());
    EXPECT_FALSE(holder->isArtist());
    // An album shows its largest thumbnail, the last.
    const List thumbnails = holder->header()[u"thumbnails"_s].toList();
    EXPECT_EQ(holder->imageUrl(), thumbnails.at(thumbnails.size() - 1)[u"url"_s].textOr());
    // The card's map starts with the endpoint that opens the page again.
    EXPECT_EQ(holder->header().keys().first(), u"endpoint"_s);
    EXPECT_EQ(holder->header()[u"endpoint"_s], extraFor(u"MPREb_album"_s)[u"endpoint"_s]);

    // The tracks: one shelf, a full list.
    EXPECT_EQ(bodies(*holder->sections()), QStringList{u"column"_s});
    // Twenty ids joined by commas leave 19 commas.
    EXPECT_EQ(shelves(*holder->sections()).count(u','), 19);
    EXPECT_FALSE(holder->hasContinuation());
}

TEST_F(BrowseCubitTest, TheHeaderCardOffersWhatEachPageHolds) {
    // One row: a page, and what its header must offer. The page's name is both its member in
    // pages.json and the id it is opened by.
    struct Case {
        const char* page;
        QString title;
        bool card;
        bool artist;
        QString image;  // the end of the picture's address
        // Expected hasPlaylist(), which decides whether the card has its buttons.
        bool buttons;
        // Expected showsLibraryToggle(); it can be false while the other buttons stay, as for
        // "private" and "liked".
        bool toggle;
        QString description;
    };
    // The artist shows its first thumbnail, the playlists their last. Card and buttons are decided
    // apart: noThumbnails has no card but still has a playlist and a toggle, while noPlaylist has
    // a card with neither.
    const Case cases[] = {
        {"artist", u"Loopback Quartet"_s, true, true, u"artist-first=w60-h60"_s, false, false,
         u"A quartet that plays only on 127.0.0.1."_s},
        {"playlist", u"Loopback Mix"_s, true, false, u"playlist-last=w544-h544"_s, true, true,
         u"Every song of the loopback."_s},
        {"private", u"My Secret Mix"_s, true, false, u"playlist-last=w544-h544"_s, true, false,
         u"Every song of the loopback."_s},
        {"liked", u"Liked music"_s, true, false, u"playlist-last=w544-h544"_s, true, false,
         u"Every song of the loopback."_s},
        // No picture: no card, but the bar still names the page.
        {"noThumbnails", u"A page without a picture"_s, false, false, QString(), true, true,
         u"Every song of the loopback."_s},
        {"noPlaylist", u"A page without a playlist"_s, true, false, u"playlist-last=w544-h544"_s, false, false,
         u"Every song of the loopback."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        service.answer(QString::fromUtf8(c.page), page(c.page));
        const auto holder = open(QString::fromUtf8(c.page));
        ASSERT_EQ(holder->state(), PageCubit::State::Success) << holder->errorText().toStdString();
        EXPECT_EQ(holder->title(), c.title);
        EXPECT_EQ(holder->hasHeaderCard(), c.card);
        EXPECT_EQ(holder->isArtist(), c.artist);
        // An empty expectation is tested separately, because endsWith() with an empty string is
        // true for any address.
        EXPECT_TRUE(c.image.isEmpty() ? holder->imageUrl().isEmpty() : holder->imageUrl().endsWith(c.image))
            << holder->imageUrl().toStdString();
        EXPECT_EQ(holder->hasPlaylist(), c.buttons);
        EXPECT_EQ(holder->showsLibraryToggle(), c.toggle);
        // Only the description's first line shows.
        EXPECT_EQ(holder->description(), c.description);
    }
}

TEST_F(BrowseCubitTest, TheFirstShelfIsAFullListAndEveryShelfOfAMorePage) {
    service.answer(u"artist"_s, page("artist"));
    // The temporary holder lives until the end of the full statement, so its sections can be read
    // here; a pointer kept for a later line would dangle.
    EXPECT_EQ(bodies(*open(u"artist"_s)->sections()), (QStringList{u"column"_s, u"cards"_s}));
    EXPECT_EQ(bodies(*open(u"artist"_s, true)->sections()), (QStringList{u"column"_s, u"column"_s}));
    EXPECT_EQ(shelves(*open(u"artist"_s)->sections()), u"art1,art2,art3|Album MPREb_one,Album MPREb_two"_s);
}

TEST_F(BrowseCubitTest, ThePlaylistPagesThroughItsContinuationsOncePerPage) {
    // Each answer is stored under the key that asks for it: the browse id for the first page, then
    // the continuations PL2 and PL3.
    service.answer(u"playlist"_s, page("playlist"));
    service.answer(u"PL2"_s, page("playlistNext"));
    service.answer(u"PL3"_s, page("playlistLast"));
    const auto holder = open(u"playlist"_s);
    // The client follows the first continuation itself.
    EXPECT_EQ(service.asked(), (QStringList{u"playlist"_s, u"PL2"_s}));
    EXPECT_EQ(shelves(*holder->sections()), u"pl1,pl2,pl3,pl4,pl5"_s);
    ASSERT_TRUE(holder->hasContinuation());

    // Asks for PL3, which adds pl6 to the same shelf and names no further continuation.
    run(holder->fetchNext());
    EXPECT_EQ(shelves(*holder->sections()), u"pl1,pl2,pl3,pl4,pl5,pl6"_s);
    EXPECT_FALSE(holder->hasContinuation());
    // With no continuation left this returns without a request, so the list below still ends at
    // PL3.
    run(holder->fetchNext());
    EXPECT_EQ(service.asked(), (QStringList{u"playlist"_s, u"PL2"_s, u"PL3"_s}));
}

TEST_F(BrowseCubitTest, TheLibraryToggleSavesTheCardsMapAndFollowsTheLibrary) {
    service.answer(u"playlist"_s, page("playlist"));
    // Declared before the holder and so destroyed after it: the service is still there while the
    // holder stops following it.
    RegisteredLibrary library(*service.client());
    const auto holder = open(u"playlist"_s);
    QSignalSpy flips(holder.get(), &BrowseCubit::inLibraryChanged);
    EXPECT_FALSE(holder->inLibrary());

    run(holder->toggleLibrary());
    EXPECT_EQ(actions.messages, QStringList{u"Added to Library"_s});
    ASSERT_TRUE(actions.library.contains(u"PLloopback"_s));
    // The saved record keeps the endpoint that opens the page again.
    EXPECT_EQ(actions.library[u"PLloopback"_s][u"endpoint"_s], extraFor(u"playlist"_s)[u"endpoint"_s]);
    EXPECT_TRUE(holder->inLibrary());

    // Removed elsewhere (the playlist window): the card follows the library.
    actions.library.remove(u"PLloopback"_s);
    // Changing the fake's map tells nobody, so the listeners are called by hand, as a real change
    // would do.
    library.service().notifyListeners();
    EXPECT_FALSE(holder->inLibrary());
    // One change from false to true by the toggle, and one back by the removal elsewhere.
    EXPECT_EQ(flips.count(), 2);

    // The holder has to act on the library's present state: since the entry was removed elsewhere,
    // the first call adds again and the second removes.
    run(holder->toggleLibrary());
    run(holder->toggleLibrary());
    EXPECT_EQ(actions.messages, (QStringList{u"Added to Library"_s, u"Added to Library"_s, u"Removed from Library"_s}));
}

TEST_F(BrowseCubitTest, NoLibraryToggleForAPrivatePlaylistOrLikedMusic) {
    for (const char* name : {"private", "liked"}) {
        SCOPED_TRACE(name);
        service.answer(QString::fromUtf8(name), page(name));
        const auto holder = open(QString::fromUtf8(name));
        // Called directly although the page shows no toggle here: the holder itself has to refuse,
        // not just the view.
        run(holder->toggleLibrary());
        EXPECT_TRUE(actions.library.isEmpty());
        EXPECT_TRUE(actions.messages.isEmpty());
    }
}

// Starting the playlist fails as a service that cannot be reached does.
class FailingPlayback : public FakeActions {
  public:
    // Records the call, then suspends for a moment before it throws, so the error reaches the
    // holder from a resumed coroutine and not from the first call.
    Task<> startPlaylistSongs(Map endpoint) override {
        playlists.push_back(endpoint);
        co_await delay(std::chrono::milliseconds(1));
        throw Error(u"The music service could not be reached"_s);
    }
};

TEST_F(BrowseCubitTest, PlayAllStartsThePlaylistAndTellsWhenItCannot) {
    service.answer(u"playlist"_s, page("playlist"));
    const auto holder = open(u"playlist"_s);
    // The message about songs starting soon goes out before playback has answered, which is why
    // the failing run further down shows two messages.
    run(holder->startPlayAll());
    EXPECT_EQ(actions.messages, QStringList{u"Songs will start playing soon."_s});
    ASSERT_EQ(actions.playlists.size(), 1U);
    EXPECT_EQ(actions.playlists[0][u"playlistId"_s], Value(u"PLloopback"_s));
    // A copy: the playback service never holds the map the card shows.
    EXPECT_FALSE(actions.playlists[0].identical(holder->header()));

    // Takes over from the fixture's actions once constructed. The holder already exists, so it
    // must look the actions up at each use and not keep those it first met.
    FailingPlayback failing;
    run(holder->startPlayAll());
    EXPECT_EQ(failing.messages,
              (QStringList{u"Songs will start playing soon."_s, u"The songs could not be played."_s}));
}

TEST_F(BrowseCubitTest, TheMoreButtonOpensThePlaylistWindowWithTheCardsMap) {
    service.answer(u"playlist"_s, page("playlist"));
    const auto holder = open(u"playlist"_s);
    holder->openPlaylistWindow();
    ASSERT_EQ(actions.playlistWindows.size(), 1U);
    // Compared by content; whether the window got a copy or the same map is not tested here.
    EXPECT_EQ(Value(actions.playlistWindows[0]), Value(holder->header()));

    // A page without a playlist has no buttons, and its actions do nothing.
    service.answer(u"noPlaylist"_s, page("noPlaylist"));
    const auto plain = open(u"noPlaylist"_s);
    // Neither call may add a record: the one window counted below is the first holder's, and no
    // playlist was started in this test.
    plain->openPlaylistWindow();
    run(plain->startPlayAll());
    EXPECT_EQ(actions.playlistWindows.size(), 1U);
    EXPECT_TRUE(actions.playlists.empty());
}

TEST_F(BrowseCubitTest, AnEndpointThatIsNotAMapOpensNothing) {
    // Four ways to lack a usable endpoint: a string in its place, a list in its place, an empty
    // extra, and an extra that is no map at all.
    for (const Value& extra : {Value(Map{{u"endpoint"_s, u"MPREb_album"_s}}), Value(Map{{u"endpoint"_s, List()}}),
                               Value(Map()), Value(u"MPREb_album"_s)}) {
        BrowseCubit holder(service.client(), extra);
        ASSERT_TRUE(runUntil([&] { return holder.state() != PageCubit::State::Loading; }));
        EXPECT_EQ(holder.state(), PageCubit::State::Error);
        EXPECT_FALSE(holder.errorText().isEmpty());
    }
    // The endpoint is judged before anything is sent, so the service has seen no request.
    EXPECT_TRUE(service.asked().isEmpty());
}

TEST_F(BrowseCubitTest, AFailedRequestIsTheErrorStateThatRetryAndTheGuardsReloadFill) {
    for (const tunora::test::FailedAnswer& failed : tunora::test::kFailedAnswers) {
        SCOPED_TRACE(failed.name);
        // Replaces the good answer the previous round left under the same id, so each round starts
        // with a failure.
        service.answer(u"playlist"_s, failed);
        const auto holder = open(u"playlist"_s);
        ASSERT_EQ(holder->state(), PageCubit::State::Error);
        // The text is the same for every kind of failed answer, so the user is not shown the
        // details.
        EXPECT_EQ(holder->errorText(), u"This page could not be loaded."_s);
        EXPECT_EQ(holder->sections()->rowCount(), 0);
        EXPECT_FALSE(holder->hasHeaderCard());
        EXPECT_TRUE(holder->title().isEmpty());

        service.answer(u"playlist"_s, page("playlist"));
        service.answer(u"PL2"_s, page("playlistNext"));
        std::vector<PageCubit::State> states;
        QObject::connect(holder.get(), &PageCubit::published, [&] { states.push_back(holder->state()); });
        // The offline guard's restore: the failure stays until the page replaces it.
        holder->reload();
        // Waits on refreshing(), because the state stays Error during a reload. This relies on
        // reload() raising the flag before it returns; otherwise the wait would end at once.
        ASSERT_TRUE(runUntil([&] { return !holder->refreshing(); }));
        // A Loading entry here would mean that the reload had taken the shown failure away before
        // there was a page to replace it.
        EXPECT_EQ(states, std::vector<PageCubit::State>{PageCubit::State::Success});
        EXPECT_EQ(holder->title(), u"Loopback Mix"_s);
        EXPECT_EQ(shelves(*holder->sections()), u"pl1,pl2,pl3,pl4,pl5"_s);
    }

    // Retry: the loading indicator, then the page.
    service.fail(u"playlist"_s, 500);
    const auto holder = open(u"playlist"_s);
    ASSERT_EQ(holder->state(), PageCubit::State::Error);
    service.answer(u"playlist"_s, page("playlist"));
    std::vector<PageCubit::State> states;
    QObject::connect(holder.get(), &PageCubit::published, [&] { states.push_back(holder->state()); });
    // Unlike reload(), load() goes back to Loading first, so two states are published.
    holder->load();
    ASSERT_TRUE(runUntil([&] { return holder->state() == PageCubit::State::Success; }));
    EXPECT_EQ(states, (std::vector<PageCubit::State>{PageCubit::State::Loading, PageCubit::State::Success}));
    EXPECT_EQ(holder->title(), u"Loopback Mix"_s);
}

TEST_F(BrowseCubitTest, AFailedNextPageOrReloadKeepsThePageShownAndEndsPaging) {
    struct Case {
        const char* name;
        QString key;        // the request that fails
        QByteArray answer;  // empty: refused with 500
    };
    // The first row fails a next page, the other two a reload: one by an answer without the
    // expected contents, one by a refused request.
    const Case cases[] = {
        {"an unreadable next page", u"PL3"_s, R"({"continuationContents": {"sectionListContinuation": {"contents": [
            {"musicCarouselShelfRenderer": {"contents": []}}]}}})"},
        {"a reload that cannot be read", u"playlist"_s,
         R"({"contents": {"singleColumnBrowseResultsRenderer": {"tabs": [
            {"tabRenderer": {"content": {"sectionListRenderer": {}}}}]}}})"},
        {"a refused reload", u"playlist"_s, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.answer(u"playlist"_s, page("playlist"));
        service.answer(u"PL2"_s, page("playlistNext"));
        const auto holder = open(u"playlist"_s);
        ASSERT_TRUE(holder->hasContinuation());
        // The failure is set after the page has opened, so it strikes the follow-up request and
        // not the first load.
        if (c.answer.isEmpty()) {
            service.fail(c.key, 500);
        } else {
            service.answer(c.key, c.answer);
        }
        // The key tells which action meets the failure: PL3 is asked for by paging, "playlist" by
        // the reload.
        if (c.key == u"PL3"_s) {
            run(holder->fetchNext());
        } else {
            holder->reload();
            ASSERT_TRUE(runUntil([&] { return !holder->refreshing(); }));
        }
        EXPECT_EQ(holder->state(), PageCubit::State::Success) << holder->errorText().toStdString();
        EXPECT_EQ(holder->title(), u"Loopback Mix"_s);
        EXPECT_TRUE(holder->hasHeaderCard());
        EXPECT_EQ(shelves(*holder->sections()), u"pl1,pl2,pl3,pl4,pl5"_s);
        // No further pages: the end of the scroll asks for nothing.
        EXPECT_FALSE(holder->hasContinuation());
        const qsizetype asked = service.asked().size();
        // A good answer is ready now, so an unchanged request count shows that paging has really
        // ended and did not just fail again.
        service.answer(u"PL3"_s, page("playlistLast"));
        run(holder->fetchNext());
        EXPECT_EQ(service.asked().size(), asked);
    }
}

TEST_F(BrowseCubitTest, AnUnreadablePageIsTheErrorState) {
    // Valid JSON with a section list that has no contents: the request succeeds, and the failure
    // comes from reading the page.
    service.answer(u"broken"_s, R"({"contents": {"singleColumnBrowseResultsRenderer": {"tabs": [
        {"tabRenderer": {"content": {"sectionListRenderer": {}}}}]}}})");
    const auto holder = open(u"broken"_s);
    EXPECT_EQ(holder->state(), PageCubit::State::Error);
    EXPECT_FALSE(holder->errorText().isEmpty());
    EXPECT_EQ(holder->sections()->rowCount(), 0);
}

TEST_F(BrowseCubitTest, NothingPublishesAfterThePageHasGone) {
    // The last argument holds the answer back until release(), so the page can go while its
    // request is waiting. The setting covers both blocks below, and each holder waits afresh.
    service.answer(u"playlist"_s, page("playlist"), true);
    service.answer(u"PL2"_s, page("playlistNext"));
    RegisteredLibrary library(*service.client());
    {
        // Closed while the answer is held.
        BrowseCubit holder(service.client(), extraFor(u"playlist"_s));
        // Once one request waits, the holder is known to be in the middle of its load.
        ASSERT_TRUE(runUntil([&] { return service.waiting() == 1; }));
        QSignalSpy published(&holder, &PageCubit::published);
        QSignalSpy header(&holder, &BrowseCubit::headerChanged);
        holder.close();
        service.release(u"playlist"_s);
        ASSERT_TRUE(runUntil([&] { return service.waiting() == 0; }));
        // The condition is never true, so this just runs the event loop for 50 ms and gives a late
        // signal time to show itself.
        tunora::test::runUntil([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_EQ(published.count(), 0);
        EXPECT_EQ(header.count(), 0);
        // The answer has arrived, but a closed holder does not take it in, so the state is still
        // the one it was closed with.
        EXPECT_EQ(holder.state(), PageCubit::State::Loading);
        // A closed holder follows the library no more.
        EXPECT_EQ(library.service().listenerCount(), 0U);
        // Sent with the closed holder still alive, so a listener left behind would be called here.
        library.service().notifyListeners();
    }
    {
        // Destroyed while the answer is held: the answer touches nothing.
        auto holder = std::make_unique<BrowseCubit>(service.client(), extraFor(u"playlist"_s));
        ASSERT_TRUE(runUntil([&] { return service.waiting() == 1; }));
        // The request is still open at this point, so the answer released next has no holder to
        // return to.
        holder.reset();
        service.release(u"playlist"_s);
        ASSERT_TRUE(runUntil([&] { return service.waiting() == 0; }));
        tunora::test::runUntil([] { return false; }, std::chrono::milliseconds(50));
        // Destruction without close() must also end the following; a listener left behind would be
        // called on a destroyed holder in the next line.
        EXPECT_EQ(library.service().listenerCount(), 0U);
        library.service().notifyListeners();
    }
}

}  // namespace
}  // namespace tunora::app
