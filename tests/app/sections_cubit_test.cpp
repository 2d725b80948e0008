// The holders' bases against a loopback fake of the music service's browse
// endpoint, through a real client: how next pages join the shelves shown,
// when paging ends, a page too short to scroll, a refresh over a next page,
// and the base's rules (only the newest request publishes; nothing publishes,
// and nothing is touched, once the holder is closed or gone).

#include "app/holders/sections_cubit.h"

#include "app/views/item_list_model.h"
#include "devuduv/devuduv.h"
#include "fake_browse_service.h"
#include "platform/core/error.h"
#include "platform/json/json.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {
namespace {

using tunora::test::FakeBrowseService;
using tunora::test::run;
using tunora::test::runUntil;

// A member of tests/data/sections/browse.json, as the service sends it.
QByteArray fixture(const char* member) {
    static const Value all =
        parseJson(QByteArrayView(tunora::test::readFixture(tunora::test::testData(u"sections/browse.json"_s))));
    return writeJson(all[QString::fromUtf8(member)]);
}

// Reads each page as it arrives: a first page of `browseId` (with its second
// page, as the pages load them) and next pages by their continuation alone.
// Its tasks take copies of what they need and count the answers read in a
// counter they share, so a test can tell when a dropped answer has arrived.
class BrowseSections : public SectionsCubit {
  public:
    BrowseSections(devuduv::DEVuduv* client, QString browseId)
        : SectionsCubit("SectionsCubitTest"), client_(client), browseId_(std::move(browseId)) {}

    void setBrowseId(QString browseId) { browseId_ = std::move(browseId); }
    const std::shared_ptr<int> answered = std::make_shared<int>(0);
    // The first page fails before any request is made.
    bool refuse = false;
    // A failure while shelves are shown keeps them (as a browse page does).
    bool keep = false;

  protected:
    bool keepsShownOnFailure() const override { return keep; }
    Task<Map> firstPage() override {
        if (refuse) {
            throw ProgramError(u"No music service is set up"_s);
        }
        return browse(client_, Map{{u"browseId"_s, browseId_}}, answered);
    }
    Task<Map> nextPage(QString continuation) override { return next(client_, std::move(continuation), answered); }

  private:
    static Task<Map> browse(devuduv::DEVuduv* client, Value body, std::shared_ptr<int> answered) {
        Task<devuduv::BrowseResult> pending = client->browse(std::move(body));
        devuduv::BrowseResult result = co_await std::move(pending);
        ++*answered;
        co_return result;
    }
    static Task<Map> next(devuduv::DEVuduv* client, QString continuation, std::shared_ptr<int> answered) {
        Task<devuduv::BrowseResult> pending = client->browseContinuation(std::move(continuation));
        devuduv::BrowseResult result = co_await std::move(pending);
        ++*answered;
        co_return result;
    }

    devuduv::DEVuduv* client_;
    QString browseId_;
};

// The video ids of each shelf shown, by the shelves' nested models: "a,b|c".
std::string shelves(const SectionListModel& model) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        auto* items =
            qobject_cast<ItemListModel*>(model.data(model.index(row), SectionListModel::ItemsRole).value<QObject*>());
        QStringList ids;
        for (const Value& item : items->items()) {
            ids.append(item[u"videoId"_s].textOr(u"-"_s));
        }
        EXPECT_EQ(items->rowCount(), ids.size());
        out.append(ids.join(u','));
    }
    return out.join(u'|').toStdString();
}

const std::string kFirstFive = "KKamy0t11qU,LOcT6NCY7OY,pt3Pt6hOZK0,mapTg4z131U,9B4jWubdblI";
const std::string kLastTwo = "6nXxYwWDrIw,689LguK_Am4";
const std::string kOther = "CzaovMdgXag,Oeo3662yoOo";

class SectionsCubitTest : public testing::Test {
  protected:
    // The album's first page ("S1" followed at once) shown, continuation "S2".
    void showFirstPage() {
        service.answer(u"ALBUM"_s, fixture("firstPage"));
        service.answer(u"S1"_s, fixture("shelfNext"));
        run(holder.fetch());
        ASSERT_EQ(holder.state(), PageCubit::State::Success);
        ASSERT_EQ(shelves(*holder.sections()), kFirstFive);
        ASSERT_TRUE(holder.hasContinuation());
    }

    FakeBrowseService service;
    BrowseSections holder{service.client(), u"ALBUM"_s};
};

TEST_F(SectionsCubitTest, ANextPageJoinsTheShelvesInPlace) {
    struct Case {
        const char* name;
        const char* page;
        std::string shelves;
        QStringList titles;
    };
    const Case cases[] = {
        // A continued shelf: its items join the last shelf, which keeps its
        // place (and its rows) rather than a header-less shelf after it.
        {"continued shelf", "shelfLast", kFirstFive + "," + kLastTwo, {u""_s}},
        {"further sections", "sectionsLast", kFirstFive + "|" + kLastTwo, {u""_s, u"More from the album"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showFirstPage();
        service.answer(u"S2"_s, fixture(c.page));
        QSignalSpy resets(holder.sections(), &QAbstractItemModel::modelReset);
        run(holder.fetchNext());

        EXPECT_EQ(holder.state(), PageCubit::State::Success);
        EXPECT_EQ(shelves(*holder.sections()), c.shelves);
        QStringList titles;
        for (int row = 0; row < holder.sections()->rowCount(); ++row) {
            titles.append(
                holder.sections()->data(holder.sections()->index(row), SectionListModel::TitleRole).toString());
        }
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(resets.count(), 0);
        EXPECT_FALSE(holder.hasContinuation());
        EXPECT_FALSE(holder.loadingMore());
    }
}

TEST_F(SectionsCubitTest, ANextPageWithNothingInItEndsPagingAndKeepsTheShelves) {
    struct Case {
        const char* name;
        const char* page;  // or nullptr: the request fails
    };
    const Case cases[] = {
        {"nothing to continue", "nothingToContinue"},
        {"a page without items", "noItems"},
        {"a failed request", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showFirstPage();
        if (c.page != nullptr) {
            service.answer(u"S2"_s, fixture(c.page));
        } else {
            service.fail(u"S2"_s, 500);
        }
        run(holder.fetchNext());

        EXPECT_EQ(holder.state(), PageCubit::State::Success);
        EXPECT_EQ(shelves(*holder.sections()), kFirstFive);
        EXPECT_FALSE(holder.hasContinuation());
        EXPECT_FALSE(holder.loadingMore());

        // Paging has ended: the end of the scroll asks for nothing more.
        const qsizetype asked = service.asked().size();
        run(holder.fetchNext());
        EXPECT_EQ(service.asked().size(), asked);
    }
}

TEST_F(SectionsCubitTest, AFailedFirstPageIsTheErrorStateAndNothingEscapes) {
    struct Case {
        const char* name;
        const char* answer;  // or nullptr: the holder's own step throws
        const char* text;
    };
    const Case cases[] = {
        {"an unreadable answer", R"({"contents": {"singleColumnBrowseResultsRenderer": {"tabs": [
            {"tabRenderer": {"content": {"sectionListRenderer": {}}}}]}}})",
         nullptr},
        {"a failure before the request", nullptr, "No music service is set up"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showFirstPage();
        holder.refuse = c.answer == nullptr;
        if (c.answer != nullptr) {
            service.answer(u"ALBUM"_s, c.answer);
        }
        QSignalSpy published(&holder, &PageCubit::published);
        holder.load();
        ASSERT_TRUE(runUntil([&] { return holder.state() == PageCubit::State::Error; }));
        EXPECT_EQ(published.count(), 2);  // Loading, then Error
        EXPECT_FALSE(holder.errorText().isEmpty());
        if (c.text != nullptr) {
            EXPECT_EQ(holder.errorText(), QString::fromUtf8(c.text));
        }
        EXPECT_EQ(holder.sections()->rowCount(), 0);
        EXPECT_FALSE(holder.hasContinuation());
        holder.refuse = false;
    }
}

TEST_F(SectionsCubitTest, AFailureWhileReadingANextPageIsTheErrorState) {
    showFirstPage();
    // A shelf of an unknown renderer cannot be read.
    service.answer(u"S2"_s, R"({"continuationContents": {"sectionListContinuation": {"contents": [
        {"musicCarouselShelfRenderer": {"contents": []}}]}}})");
    run(holder.fetchNext());
    EXPECT_EQ(holder.state(), PageCubit::State::Error);
    EXPECT_FALSE(holder.errorText().isEmpty());
    EXPECT_EQ(holder.sections()->rowCount(), 0);
}

// A next page of no items that hands out `next` (or none).
QByteArray emptyPage(const char* next) {
    return next == nullptr ? QByteArray(R"({"continuationContents": {"sectionListContinuation": {"contents": []}}})")
                           : QByteArray(R"({"continuationContents": {"sectionListContinuation": {"contents": [],
                               "continuations": [{"nextContinuationData": {"continuation": ")") +
                                 next + R"("}}]}}})";
}

TEST_F(SectionsCubitTest, ANextPageWithoutItemsButWithAContinuationIsFollowed) {
    struct Case {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> answers;
        std::string shelves;
        QStringList asked;  // after the first page's two
        bool continues;
    };
    const Case cases[] = {
        {"one empty page, then items",
         {{u"S2"_s, emptyPage("S3")}, {u"S3"_s, fixture("shelfLast")}},
         kFirstFive + "," + kLastTwo,
         {u"S2"_s, u"S3"_s},
         false},
        {"two empty pages, then further sections",
         {{u"S2"_s, emptyPage("S3")}, {u"S3"_s, emptyPage("S4")}, {u"S4"_s, fixture("sectionsLast")}},
         kFirstFive + "|" + kLastTwo,
         {u"S2"_s, u"S3"_s, u"S4"_s},
         false},
        // A page that hands out its own continuation again would be asked
        // for ever: paging ends.
        {"an empty page that names itself", {{u"S2"_s, emptyPage("S2")}}, kFirstFive, {u"S2"_s}, false},
        {"empty pages without end",
         {{u"S2"_s, emptyPage("E1")},
          {u"E1"_s, emptyPage("E2")},
          {u"E2"_s, emptyPage("E3")},
          {u"E3"_s, emptyPage("E4")},
          {u"E4"_s, emptyPage("E5")},
          {u"E5"_s, emptyPage("E6")}},
         kFirstFive,
         {u"S2"_s, u"E1"_s, u"E2"_s, u"E3"_s, u"E4"_s},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showFirstPage();
        const qsizetype before = service.asked().size();
        for (const auto& [key, body] : c.answers) {
            service.answer(key, body);
        }
        run(holder.fetchNext());
        EXPECT_EQ(holder.state(), PageCubit::State::Success);
        EXPECT_EQ(shelves(*holder.sections()), c.shelves);
        EXPECT_EQ(service.asked().mid(before), c.asked);
        EXPECT_EQ(holder.hasContinuation(), c.continues);
        EXPECT_FALSE(holder.loadingMore());
    }
}

TEST_F(SectionsCubitTest, APageThatStillFitsGoesOnAskingPastAnEmptyPage) {
    showFirstPage();
    service.answer(u"S2"_s, emptyPage("S3"));
    service.answer(u"S3"_s, fixture("shelfLast"));
    // The view tells once; its rows' count and height do not change for
    // the empty page, so it tells nothing more.
    holder.contentFits();
    ASSERT_TRUE(runUntil([&] { return !holder.loadingMore(); }));
    EXPECT_EQ(shelves(*holder.sections()), kFirstFive + "," + kLastTwo);
    EXPECT_EQ(service.asked(), (QStringList{u"ALBUM"_s, u"S1"_s, u"S2"_s, u"S3"_s}));
}

TEST_F(SectionsCubitTest, AFirstPageWithNothingInItIsAFailure) {
    for (const tunora::test::FailedAnswer& failed : tunora::test::kFailedAnswers) {
        SCOPED_TRACE(failed.name);
        service.answer(u"ALBUM"_s, failed);
        run(holder.fetch());
        EXPECT_EQ(holder.state(), PageCubit::State::Error);
        EXPECT_EQ(holder.errorText(), u"This page could not be loaded."_s);
        EXPECT_EQ(holder.sections()->rowCount(), 0);
    }
}

TEST_F(SectionsCubitTest, AHolderThatKeepsItsShelvesKeepsThemThroughAFailure) {
    // A shelf of an unknown renderer cannot be read.
    const QByteArray unreadableNext = R"({"continuationContents": {"sectionListContinuation": {"contents": [
        {"musicCarouselShelfRenderer": {"contents": []}}]}}})";
    const QByteArray unreadableFirst = R"({"contents": {"singleColumnBrowseResultsRenderer": {"tabs": [
            {"tabRenderer": {"content": {"sectionListRenderer": {}}}}]}}})";
    struct Case {
        const char* name;
        bool refresh;
        QByteArray answer;  // empty: the request is refused
    };
    const Case cases[] = {
        {"an unreadable next page", false, unreadableNext},
        {"an unreadable refresh", true, unreadableFirst},
        {"a refused refresh", true, QByteArray()},
    };
    holder.keep = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showFirstPage();
        const QString key = c.refresh ? u"ALBUM"_s : u"S2"_s;
        if (c.answer.isEmpty()) {
            service.fail(key, 500);
        } else {
            service.answer(key, c.answer);
        }
        QSignalSpy published(&holder, &PageCubit::published);
        run(c.refresh ? holder.refresh() : holder.fetchNext());
        EXPECT_EQ(holder.state(), PageCubit::State::Success);
        EXPECT_EQ(published.count(), c.refresh ? 1 : 2);
        EXPECT_EQ(shelves(*holder.sections()), kFirstFive);
        EXPECT_FALSE(holder.loadingMore());
        EXPECT_FALSE(holder.refreshing());
        // The page loads no further pages.
        EXPECT_FALSE(holder.hasContinuation());
        const qsizetype asked = service.asked().size();
        run(holder.fetchNext());
        holder.contentFits();
        tunora::test::drainEvents();
        EXPECT_EQ(service.asked().size(), asked);
    }
    // Nothing shown to keep: a failed first page is the Error state.
    service.fail(u"ALBUM"_s, 500);
    run(holder.fetch());
    EXPECT_EQ(holder.state(), PageCubit::State::Error);
}

TEST_F(SectionsCubitTest, AShortPageAsksForItsNextPageOnce) {
    // Told before anything is shown: nothing to ask for yet.
    holder.contentFits();
    showFirstPage();
    EXPECT_EQ(service.asked(), (QStringList{u"ALBUM"_s, u"S1"_s}));
    service.answer(u"S2"_s, fixture("shelfLast"), true);

    // The view tells each time it measures; one request goes out.
    holder.contentFits();
    holder.contentFits();
    ASSERT_TRUE(runUntil([&] { return service.waiting() == 1; }));
    holder.contentFits();
    EXPECT_TRUE(holder.loadingMore());
    service.release(u"S2"_s);
    ASSERT_TRUE(runUntil([&] { return !holder.loadingMore(); }));
    EXPECT_EQ(service.asked(), (QStringList{u"ALBUM"_s, u"S1"_s, u"S2"_s}));
    EXPECT_EQ(shelves(*holder.sections()), kFirstFive + "," + kLastTwo);

    // Without a continuation the view's telling changes nothing.
    holder.contentFits();
    tunora::test::drainEvents();
    EXPECT_EQ(service.asked().size(), 3);
}

TEST_F(SectionsCubitTest, ARefreshOverANextPageDropsTheLatePage) {
    showFirstPage();
    service.answer(u"S2"_s, fixture("shelfLast"), true);
    holder.loadNext();
    ASSERT_TRUE(runUntil([&] { return service.waiting() == 1; }));
    EXPECT_TRUE(holder.loadingMore());

    // The refreshed feed is another one, without a next page.
    service.answer(u"ALBUM"_s, fixture("otherPage"));
    QSignalSpy published(&holder, &PageCubit::published);
    run(holder.refresh());
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(shelves(*holder.sections()), kOther);
    EXPECT_FALSE(holder.refreshing());
    EXPECT_FALSE(holder.loadingMore());

    const int answered = *holder.answered;
    service.release(u"S2"_s);
    ASSERT_TRUE(runUntil([&] { return *holder.answered == answered + 1; }));
    tunora::test::drainEvents();
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(shelves(*holder.sections()), kOther);
    EXPECT_FALSE(holder.hasContinuation());
}

TEST_F(SectionsCubitTest, NoNextPageStartsWhileARefreshRuns) {
    showFirstPage();
    service.answer(u"ALBUM"_s, fixture("otherPage"), true);
    holder.reload();
    ASSERT_TRUE(runUntil([&] { return service.waiting() == 1; }));
    EXPECT_TRUE(holder.refreshing());
    // The old shelves stay meanwhile, but their continuation is not followed.
    EXPECT_EQ(holder.state(), PageCubit::State::Success);
    run(holder.fetchNext());
    holder.contentFits();
    EXPECT_EQ(service.asked().count(u"S2"_s), 0);

    service.release(u"ALBUM"_s);
    ASSERT_TRUE(runUntil([&] { return !holder.refreshing(); }));
    EXPECT_EQ(shelves(*holder.sections()), kOther);
}

// ---- The base's rules -----------------------------------------------------------

TEST_F(SectionsCubitTest, OnlyTheNewestRequestPublishes) {
    service.answer(u"OLD"_s, fixture("firstPage"), true);
    service.answer(u"S1"_s, fixture("shelfNext"));
    service.answer(u"NEW"_s, fixture("otherPage"));
    holder.setBrowseId(u"OLD"_s);
    holder.load();
    ASSERT_TRUE(runUntil([&] { return service.waiting() == 1; }));
    holder.setBrowseId(u"NEW"_s);
    run(holder.fetch());
    EXPECT_EQ(shelves(*holder.sections()), kOther);

    QSignalSpy published(&holder, &PageCubit::published);
    const int answered = *holder.answered;
    service.release(u"OLD"_s);
    ASSERT_TRUE(runUntil([&] { return *holder.answered == answered + 1; }));
    tunora::test::drainEvents();
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(shelves(*holder.sections()), kOther);
    EXPECT_FALSE(holder.hasContinuation());
}

TEST_F(SectionsCubitTest, NothingPublishesOnceTheHolderIsClosed) {
    struct Case {
        const char* name;
        bool nextPage;  // else the first page
    };
    for (const Case& c : {Case{"first page", false}, Case{"next page", true}}) {
        SCOPED_TRACE(c.name);
        BrowseSections page(service.client(), u"ALBUM"_s);
        service.answer(u"ALBUM"_s, fixture("firstPage"), !c.nextPage);
        service.answer(u"S1"_s, fixture("shelfNext"));
        service.answer(u"S2"_s, fixture("shelfLast"), c.nextPage);
        if (c.nextPage) {
            run(page.fetch());
            page.loadNext();
        } else {
            page.load();
        }
        ASSERT_TRUE(runUntil([&] { return service.waiting() == 1; }));
        const PageCubit::State before = page.state();
        const int rows = page.sections()->rowCount();

        QSignalSpy published(&page, &PageCubit::published);
        page.close();
        EXPECT_TRUE(page.isClosed());
        const int answered = *page.answered;
        service.release(c.nextPage ? u"S2"_s : u"ALBUM"_s);
        ASSERT_TRUE(runUntil([&] { return *page.answered == answered + 1; }));
        tunora::test::drainEvents();
        EXPECT_EQ(published.count(), 0);
        EXPECT_EQ(page.state(), before);
        EXPECT_EQ(page.sections()->rowCount(), rows);

        // A closed holder starts nothing.
        run(page.fetch());
        run(page.fetchNext());
        EXPECT_EQ(published.count(), 0);
        service.answer(u"ALBUM"_s, fixture("firstPage"));
        service.answer(u"S2"_s, fixture("shelfLast"));
    }
}

TEST_F(SectionsCubitTest, AHolderDestroyedWhileItsRequestIsHeldIsNeverTouched) {
    for (const bool nextPage : {false, true}) {
        SCOPED_TRACE(nextPage ? "next page" : "first page");
        auto page = std::make_unique<BrowseSections>(service.client(), u"ALBUM"_s);
        service.answer(u"ALBUM"_s, fixture("firstPage"), !nextPage);
        service.answer(u"S1"_s, fixture("shelfNext"));
        service.answer(u"S2"_s, fixture("shelfLast"), nextPage);
        if (nextPage) {
            run(page->fetch());
            page->loadNext();
        } else {
            page->load();
        }
        ASSERT_TRUE(runUntil([&] { return service.waiting() == 1; }));
        const std::shared_ptr<int> answered = page->answered;
        const int before = *answered;
        page.reset();

        service.release(nextPage ? u"S2"_s : u"ALBUM"_s);
        ASSERT_TRUE(runUntil([&] { return *answered == before + 1; }));
        tunora::test::drainEvents();
        service.answer(u"ALBUM"_s, fixture("firstPage"));
        service.answer(u"S2"_s, fixture("shelfLast"));
    }
}

}  // namespace
}  // namespace tunora::app
