/*
 * Runs the play-history functions against the SONG_HISTORY and SETTINGS boxes and checks the
 * stored records and the reported ids. HistoryTest supplies a report that notes the ids handed to
 * it and a clock that steps by a second, so counts and times are exact. The first tests drive
 * addLocalHistory; the later ones go through addHistory, which pairs the record with the report.
 * The last test holds back the service's answer to show that addHistory ends without waiting for
 * it.
 */
#include "services/history/add_history.h"
#include "services_test_kit.h"

#include "support/event_loop.h"

#include <algorithm>

namespace tunora::services {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::json;
using tunora::test::run;

class HistoryTest : public test::ServicesTest {
  protected:
    larder::Box& history() { return box(u"SONG_HISTORY"_s); }
    larder::Box& settingsBox() { return box(u"SETTINGS"_s); }

    // Records the ids reported; the tasks it hands out end at once.
    HistoryReport recorder() {
        // Not a coroutine itself: the id is noted during the call, before the returned task is
        // awaited, so the reference need not outlive the call.
        return [this](const QString& videoId) -> Task<> {
            reported << videoId;
            return finished();
        };
    }
    static Task<> finished() { co_return; }

    // A clock that moves on 1000 ms at each reading.
    Clock steppingClock() {
        // The time lives in the fixture, not in the closure, so a fresh clock for each play
        // carries on from the last: the first reading is 1700000001000, the second 1700000002000.
        return [this] { return now += 1000; };
    }

    QStringList reported;
    std::int64_t now = 1'700'000'000'000;
};

devuduv::ItemMap song(const char* videoId, const char* title) {
    return Map{{u"title"_s, title},
               {u"videoId"_s, videoId},
               {u"artists"_s, json(R"([{"name": "Someone"}])")}};
}

TEST_F(HistoryTest, PlaysAreCountedAndTheFirstPlayKeepsTheSong) {
    const devuduv::ItemMap first = song("v1", "First title");
    run(addLocalHistory(first, steppingClock()));
    const Value once = history().get(u"v1"_s);
    EXPECT_EQ(once,
              json(R"({"title": "First title", "videoId": "v1", "artists": [{"name": "Someone"}],
        "plays": 1, "CreatedAt": 1700000001000, "updatedAt": 1700000001000})"));
    EXPECT_FALSE(once.toMap().identical(first));
    EXPECT_FALSE(first.contains(u"plays"_s));

    run(addLocalHistory(song("v2", "Other"), steppingClock()));
    run(addLocalHistory(song("v1", "Renamed"), steppingClock()));
    run(addLocalHistory(song("v1", "Renamed again"), steppingClock()));

    // Four plays read the clock once each, v1 at steps 1, 3 and 4. Title and CreatedAt stay from
    // step 1, while updatedAt moves to step 4.
    const Value thrice = reopen(u"SONG_HISTORY"_s).get(u"v1"_s);
    EXPECT_EQ(thrice[u"plays"_s], Value(3));
    EXPECT_EQ(thrice[u"title"_s], Value(u"First title"_s));
    EXPECT_EQ(thrice[u"CreatedAt"_s], Value(std::int64_t(1'700'000'001'000)));
    EXPECT_EQ(thrice[u"updatedAt"_s], Value(std::int64_t(1'700'000'004'000)));

    // Newest play first, as the history screen lists them.
    std::vector<std::pair<std::int64_t, QString>> order;
    for (const Value& record : history().values()) {
        order.emplace_back(record[u"updatedAt"_s].toInteger(), record[u"videoId"_s].toText());
    }
    // Sorting through reverse iterators puts the largest pair first: v1 at 1700000004000 comes
    // before v2 at 1700000002000.
    std::sort(order.rbegin(), order.rend());
    EXPECT_EQ(order.front().second, u"v1"_s);
    EXPECT_EQ(order.back().second, u"v2"_s);
}

TEST_F(HistoryTest, OverlappingPlaysOfOneSongEachCount) {
    Task<> a = addLocalHistory(song("v1", "A"), steppingClock());
    Task<> b = addLocalHistory(song("v1", "A"), steppingClock());
    // Both tasks were made before either was run to its end, so a count taken too early would
    // leave 1 here instead of 2.
    run(std::move(a));
    run(std::move(b));
    EXPECT_EQ(reopen(u"SONG_HISTORY"_s).get(u"v1"_s)[u"plays"_s], Value(2));
}

TEST_F(HistoryTest, BadInputFailsBeforeAnythingIsWritten) {
    run(history().put(u"v1"_s, json(R"({"videoId": "v1", "plays": "many"})")));
    EXPECT_THROW(run(addLocalHistory(song("v1", "A"))), ProgramError);
    EXPECT_EQ(history().get(u"v1"_s)[u"plays"_s], Value(u"many"_s));
    // Without a videoId there is no key to store under; the length of 1 is the record seeded
    // above.
    EXPECT_THROW(run(addLocalHistory(Map{{u"title"_s, u"No id"_s}})), ProgramError);
    EXPECT_EQ(history().length(), 1);

    // The report still goes out when the record fails.
    EXPECT_THROW(run(addHistory(song("v1", "A"), recorder())), ProgramError);
    EXPECT_EQ(reported, QStringList{u"v1"_s});
}

TEST_F(HistoryTest, TheTwoSettingsSwitchTheRecordAndTheReport) {
    struct Case {
        const char* name;
        const char* settings;  // JSON of the settings box
        const char* status;    // the song's "status", or nullptr
        bool recorded;
        bool reported;
    };
    // A switch counts as on unless it is the boolean false: absent keys, "no" and 0 leave it on.
    // The status DOWNLOADED stops the report but not the record, and DOWNLOADING stops neither.
    const Case cases[] = {
        {"both settings absent", "{}", nullptr, true, true},
        {"both on", R"({"PLAYBACK_HISTORY": true, "PERSONALISED_CONTENT": true})", nullptr, true,
         true},
        {"history off", R"({"PLAYBACK_HISTORY": false})", nullptr, false, true},
        {"personalised off", R"({"PERSONALISED_CONTENT": false})", nullptr, true, false},
        {"both off", R"({"PLAYBACK_HISTORY": false, "PERSONALISED_CONTENT": false})", nullptr,
         false, false},
        {"a downloaded song", "{}", "DOWNLOADED", true, false},
        {"a song still downloading", "{}", "DOWNLOADING", true, true},
        {"settings of another kind", R"({"PLAYBACK_HISTORY": "no", "PERSONALISED_CONTENT": 0})",
         nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share both boxes and the list of ids, so leftovers of one would pass for
        // results of the next.
        run(settingsBox().clear());
        run(history().clear());
        reported.clear();
        for (const Map::Entry& entry : json(c.settings).toMap()) {
            run(settingsBox().put(entry.first, entry.second));
        }
        devuduv::ItemMap played = song("v1", "A");
        if (c.status) {
            played.insert(u"status"_s, c.status);
        }
        run(addHistory(played, recorder()));
        EXPECT_EQ(history().containsKey(u"v1"_s), c.recorded);
        EXPECT_EQ(reported, c.reported ? QStringList{u"v1"_s} : QStringList{});
    }
}

// Ends the task, then counts it.
Task<> countEnd(Task<> task, int& ended) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
    // Outside the try block, so that a failed task is counted as ended too. The int must outlive
    // the task, which holds a reference to it.
    ++ended;
}

TEST_F(HistoryTest, TheReportReachesTheMusicServiceWithoutBeingAwaited) {
    const auto client = makeClient();
    // The service holds its answer until the test lets it go.
    bool answerNow = false;
    answer(u"player"_s, {}).handler = [&answerNow](const HttpServerRequest&,
                                                   HttpResponder& responder) -> Task<> {
        while (!answerNow) {
            const std::chrono::milliseconds pause(5);
            co_await delay(pause);
        }
        HttpHeaders headers{{"Content-Type", "application/json"}};
        QByteArray body("{}");
        co_await responder.send(200, std::move(headers), std::move(body));
    };
    int ended = 0;
    const HistoryReport watchHistory = watchHistoryReport(*client);
    const HistoryReport report = [&](const QString& videoId) {
        return countEnd(watchHistory(videoId), ended);
    };

    run(addHistory(song("v7", "A"), report));
    EXPECT_EQ(history().get(u"v7"_s)[u"plays"_s], Value(1));
    ASSERT_TRUE(tunora::test::runUntil(
        [&] { return !service.requestsTo(u"/youtubei/v1/player"_s).empty(); }));
    // The request has arrived but its answer is held, so a count of 0 shows that addHistory
    // returned with the report still under way.
    EXPECT_EQ(ended, 0);
    answerNow = true;
    ASSERT_TRUE(tunora::test::runUntil([&] { return ended == 1; }));
    const auto pings = service.requestsTo(u"/youtubei/v1/player"_s);
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_TRUE(pings[0].body.contains(R"("video_id":"v7")"));
}

}  // namespace
}  // namespace tunora::services
