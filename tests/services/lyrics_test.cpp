// The lyrics lookup against a fake LRCLIB on the loopback: the exact request
// and the search with its two thresholds, the query encoding, failures, and
// the LRC parsing.
#include "platform/http/http_client.h"
#include "platform/json/json.h"
#include "services/lyrics/lrcnet_api.h"
#include "services/lyrics/lyrics_service.h"
#include "support/event_loop.h"
#include "support/fake_http_server.h"
#include "support/fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace tunora::services {
namespace {

using tunora::test::FakeHttpServer;
using tunora::test::FakeRoute;

// One LRCLIB record; a null text leaves its key out.
Value record(int id, const QString& track, const QString& artist, const QString& album,
             const std::optional<QString>& plain, const std::optional<QString>& synced,
             double duration = 200.0) {
    // The id is a number and the duration a double, as the lookup has to turn both into text: 7
    // becomes "7" and 200.0 becomes "200.0". Mind the order of track, artist and album, which
    // differs from that of lookup() below; a swap of strings still compiles.
    Map m{{u"id"_s, id},
          {u"trackName"_s, track},
          {u"artistName"_s, artist},
          {u"albumName"_s, album},
          {u"duration"_s, duration}};
    if (plain) m.insert(u"plainLyrics"_s, *plain);
    if (synced) m.insert(u"syncedLyrics"_s, *synced);
    return m;
}

QByteArray json(const Value& v) { return writeJson(v); }

// Sends the real HTTP client to a server on the loopback. A test sets the answers first, then runs
// the lookup, then reads which requests came in. server_ is declared before http_, so the client
// is destroyed first.
class Lookup : public ::testing::Test {
  protected:
    LrclibConfig config() const {
        return LrclibConfig{QUrl(server_.baseUrl().toString() + u"/"_s)};
    }

    // Setting an answer again replaces the earlier one, while the other route keeps its own.
    // Several tests change one answer between lookups and rely on that.
    void answerGet(const Value& body, int status = 200) {
        server_.on("GET", u"/api/get"_s, FakeRoute{.status = status, .body = json(body)});
    }
    void answerSearch(const Value& body, int status = 200) {
        server_.on("GET", u"/api/search"_s, FakeRoute{.status = status, .body = json(body)});
    }

    // Runs the lookup to its end on the event loop. A failure comes out as the exception it ended
    // with.
    Lyrics lookup(std::optional<QString> title, std::optional<QString> album,
                  std::optional<QString> artist, std::optional<QString> duration) {
        return tunora::test::run(
            getLRCNetAPILyrics(http_, config(), title, album, artist, duration));
    }

    // The message of the failure the lookup ends with.
    QString failure(std::optional<QString> title, std::optional<QString> album,
                    std::optional<QString> artist, std::optional<QString> duration) {
        try {
            lookup(title, album, artist, duration);
        } catch (const Error& e) {
            return e.message();
        }
        ADD_FAILURE() << "the lookup did not fail";
        return {};
    }

    FakeHttpServer server_;
    HttpClient http_;
};

// An exact record that has synced lyrics settles the matter: one request to /api/get and none to
// the search.
TEST_F(Lookup, ExactResultWithSyncedLyricsIsTaken) {
    answerGet(record(7, u"Song"_s, u"Artist"_s, u"Album"_s, u"words"_s, u"[00:01.00] words"_s));
    const Lyrics lyrics = lookup(u"Song"_s, u"Album"_s, u"Artist"_s, u"200"_s);
    EXPECT_EQ(lyrics.id, u"7"_s);
    EXPECT_EQ(lyrics.duration, u"200.0"_s);
    ASSERT_TRUE(lyrics.parsed);
    EXPECT_EQ(lyrics.parsed->lyrics.size(), 1);
    EXPECT_TRUE(server_.requestsTo(u"/api/search"_s).empty());
    const auto gets = server_.requestsTo(u"/api/get"_s);
    ASSERT_EQ(gets.size(), 1u);
    // Compared as raw text, so the order of the parameters is fixed as well as their values.
    EXPECT_EQ(gets[0].query, "track_name=Song&artist_name=Artist&album_name=Album&duration=200");
}

// An exact record with plain lyrics only is not taken at once; the search is asked too. If its
// best result matches the wanted song closely, the exact record stays, otherwise the search result
// replaces it. The ids 1 and 2 show which one came back.
TEST_F(Lookup, ExactResultWithoutSyncedLyricsAgainstTheBestSearchResult) {
    struct Row {
        const char* name;
        QString foundTitle;
        bool exactKept;
    };
    // "Song Artist Album" (17) against "Song Artist Albun": 32/34 = 94;
    // against "Sonnet X Album": far below 90.
    const Row rows[] = {{"SameSong", u"Song"_s, true}, {"OtherSong", u"Sonnet"_s, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        answerGet(record(1, u"Song"_s, u"Artist"_s, u"Album"_s, u"plain"_s, std::nullopt));
        // The kept row spoils one letter of the album, so the score is high without being a
        // perfect match; the other row changes title and artist to push it far down.
        const QString artist = row.exactKept ? u"Artist"_s : u"X"_s;
        const QString album = row.exactKept ? u"Albun"_s : u"Album"_s;
        answerSearch(List{record(2, row.foundTitle, artist, album, u"plain"_s, std::nullopt)});
        EXPECT_EQ(lookup(u"Song"_s, u"Album"_s, u"Artist"_s, u"200"_s).id,
                  row.exactKept ? u"1"_s : u"2"_s);
    }
}

TEST_F(Lookup, MissingDurationGoesStraightToTheSearch) {
    // Made before the lookup, so that it catches what the lookup logs.
    tunora::test::LogCapture log("LRCNetAPI");
    answerSearch(List{record(3, u"Song"_s, u"Artist"_s, u"Album"_s, u"plain"_s, std::nullopt)});
    EXPECT_EQ(lookup(u"Song"_s, u"Album"_s, u"Artist"_s, std::nullopt).id, u"3"_s);
    // The exact request needs all four values; with one missing it is not sent at all.
    EXPECT_TRUE(server_.requestsTo(u"/api/get"_s).empty());
    // filter() matches part of a message, so this asks for exactly one line holding the text. The
    // contains() below wants a whole message.
    EXPECT_TRUE(log.messages().filter(u"Missing title, artist, album or duration"_s).size() == 1)
        << log.messages().join(u'\n').toStdString();
    EXPECT_TRUE(log.messages().contains(u"LRCLibNet by Search Single: Song"_s));
}

TEST_F(Lookup, FailedExactRequestFallsBackToTheSearch) {
    // Not found and a server error are treated alike: neither ends the lookup, the search simply
    // takes over.
    for (const int status : {404, 500}) {
        SCOPED_TRACE(status);
        answerGet(Map{{u"message"_s, u"not found"_s}}, status);
        answerSearch(List{record(4, u"Song"_s, u"Artist"_s, u"Album"_s, u"plain"_s, std::nullopt)});
        EXPECT_EQ(lookup(u"Song"_s, u"Album"_s, u"Artist"_s, u"200"_s).id, u"4"_s);
    }
    // A record without plain lyrics is no exact result either.
    answerGet(record(5, u"Song"_s, u"Artist"_s, u"Album"_s, std::nullopt, std::nullopt));
    // The search route still gives record 4 from the loop above, so that id proves the fallback.
    EXPECT_EQ(lookup(u"Song"_s, u"Album"_s, u"Artist"_s, u"200"_s).id, u"4"_s);
}

// Two rules meet here: the search result closest to the query is the best, but one with synced
// lyrics is preferred if it is close enough to that best one. The rows put the limit somewhere
// above 76 and not above 96.
TEST_F(Lookup, SyncedResultWinsWhenItIsCloseEnoughToTheBest) {
    struct Row {
        const char* name;
        QString syncedTitle;
        QString expectedId;
    };
    // The query and A are "Song Artist": A is the best match. B's song text
    // against A's: "Song Artist" vs "Song (Live) Artist", 2×11/29 = 76 → A;
    // "Songs Artist": 22/23 = 96 → B.
    const Row rows[] = {{"Close", u"Songs"_s, u"20"_s}, {"TooFar", u"Song (Live)"_s, u"10"_s}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Value a = record(10, u"Song"_s, u"Artist"_s, u""_s, u"plain"_s, std::nullopt);
        const Value b =
            record(20, row.syncedTitle, u"Artist"_s, u""_s, u"plain"_s, u"[00:01.00] x"_s);
        // The album key is removed rather than left empty, so the compared texts are just title
        // and artist, as in the sums above. A record without an album is accepted.
        Map aMap = a.toMap();
        aMap.remove(u"albumName"_s);
        Map bMap = b.toMap();
        bMap.remove(u"albumName"_s);
        answerSearch(List{aMap, bMap});
        EXPECT_EQ(lookup(u"Song"_s, std::nullopt, u"Artist"_s, std::nullopt).id, row.expectedId);
    }
}

TEST_F(Lookup, WithoutSyncedResultsTheBestMatchWins) {
    // The right record stands in the middle, so taking simply the first or the last would fail.
    answerSearch(List{record(1, u"Other"_s, u"Someone"_s, u"Else"_s, u"p"_s, std::nullopt),
                      record(2, u"Song"_s, u"Artist"_s, u"Album"_s, u"p"_s, std::nullopt),
                      record(3, u"Song Remix"_s, u"Artist"_s, u"Album"_s, u"p"_s, std::nullopt)});
    EXPECT_EQ(lookup(u"Song"_s, u"Album"_s, u"Artist"_s, std::nullopt).id, u"2"_s);
}

TEST_F(Lookup, BracketedTitleFindsTheRecordOfItsPlainTitle) {
    // "one with official kimbra" against "one" scores 90, "once" 68: the
    // brackets must not make the title look more than 8 times as long.
    answerSearch(List{record(1, u"One"_s, u""_s, u""_s, u"p"_s, std::nullopt),
                      record(2, u"Once"_s, u""_s, u""_s, u"p"_s, std::nullopt)});
    // With its brackets the title has 26 characters, more than 8 times the 3 of "one". Without
    // them it has 24, exactly 8 times, which still passes.
    EXPECT_EQ(lookup(u"One (with official Kimbra)"_s, std::nullopt, std::nullopt, std::nullopt).id,
              u"1"_s);
}

// Each of these characters would change the query if sent bare: & starts a new parameter, # ends
// the query, and + can be read as a space. The title and artist are joined by a space, sent as
// %20, and ñ goes out as its two UTF-8 bytes.
TEST_F(Lookup, SearchQueryKeepsEveryCharacterInsideItsValue) {
    answerSearch(List{record(1, u"x"_s, u"y"_s, u"z"_s, u"p"_s, std::nullopt)});
    lookup(u"Rock & Roll #1 ñ+"_s, std::nullopt, u"AC/DC"_s, std::nullopt);
    const auto searches = server_.requestsTo(u"/api/search"_s);
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].query,
              "q=Rock%20%26%20Roll%20%231%20%C3%B1%2B%20AC%2FDC&artist_name=AC%2FDC");
    lookup(u"Title"_s, std::nullopt, std::nullopt, std::nullopt);
    // The server keeps the requests of both lookups, so back() is the second one.
    EXPECT_EQ(server_.requestsTo(u"/api/search"_s).back().query, "q=Title")
        << "no artist: no artist_name";
}

// The search is the last resort, so its failures reach the caller. No results and a server error
// give the same message; a body that is not JSON and a malformed record each have their own.
TEST_F(Lookup, SearchFailuresFailTheLookup) {
    answerSearch(List{});
    EXPECT_EQ(failure(u"Song"_s, u"Album"_s, u"Artist"_s, std::nullopt), u"Failed to get lyrics"_s);
    answerSearch(List{}, 500);
    EXPECT_EQ(failure(u"Song"_s, u"Album"_s, u"Artist"_s, std::nullopt), u"Failed to get lyrics"_s);
    server_.on("GET", u"/api/search"_s, FakeRoute{.body = "<html>busy</html>"});
    EXPECT_EQ(failure(u"Song"_s, u"Album"_s, u"Artist"_s, std::nullopt),
              u"LRCLIB answered with something that is not JSON"_s);
    Map noArtist = record(1, u"Song"_s, u"A"_s, u"B"_s, u"p"_s, std::nullopt).toMap();
    // Unlike the album, the artist is required: one record without it fails the whole lookup.
    noArtist.remove(u"artistName"_s);
    answerSearch(List{noArtist});
    EXPECT_EQ(failure(u"Song"_s, u"Album"_s, u"Artist"_s, std::nullopt),
              u"A lyrics record has no text \"artistName\""_s);
}

TEST_F(Lookup, SearchResultWithoutPlainLyricsSaysSo) {
    answerSearch(List{record(1, u"Song"_s, u"Artist"_s, u"Album"_s, std::nullopt, std::nullopt)});
    EXPECT_EQ(lookup(u"Song"_s, u"Album"_s, u"Artist"_s, std::nullopt).plainLyrics,
              u"No Lyrics Found!"_s);
}

TEST_F(Lookup, RecordedAnswerParsesIntoItsSyncedLines) {
    const QByteArray recorded =
        tunora::test::readFixture(tunora::test::sharedFixture(u"lrclib/api_get_200.json"_s));
    server_.on("GET", u"/api/get"_s, FakeRoute{.body = recorded});
    // Goes through the service instead of the bare function. Its arguments come in another order:
    // album, artist, duration, title.
    LyricsService service(config());
    const Lyrics lyrics =
        tunora::test::run(service.getLyrics(u"Baldur's Gate 3 (Original Game Soundtrack)"_s,
                                            u"Borislav Slavov"_s, u"233"_s, u"I Want to Live"_s));
    EXPECT_EQ(lyrics.title, u"I Want to Live"_s);
    EXPECT_EQ(lyrics.id, u"3396226"_s);
    EXPECT_EQ(lyrics.duration, u"233.0"_s);
    ASSERT_TRUE(lyrics.parsed);
    // Must be an ASSERT: front() on an empty list is undefined.
    ASSERT_GT(lyrics.parsed->lyrics.size(), 10);
    EXPECT_EQ(lyrics.parsed->lyrics.front().text, u"I feel your breath upon my neck"_s);
    for (qsizetype i = 1; i < lyrics.parsed->lyrics.size(); ++i) {
        // Equal times are allowed; a line may not come before the one ahead of it.
        EXPECT_LE(lyrics.parsed->lyrics[i - 1].time, lyrics.parsed->lyrics[i].time);
    }
}

// Covers which lines of an LRC text count and how a tag turns into milliseconds. Minutes become
// seconds, so 01:02.5 is 62 seconds and a half, 62'500 ms.
TEST(LrcParsing, Table) {
    struct Row {
        const char* name;
        QString lrc;
        QList<ParsedLyric> expected;
    };
    // A fraction is read by place value: .5 is 500 ms, .05 is 50 ms, and .23456 is cut to 234 ms,
    // not rounded. A line needs a tag, a space and some text. Of several tags in a row the last
    // one gives the time, and text ahead of a tag is ignored. Lines stay in the order written:
    // 1'345 ms comes before 1'050 ms. A number too large to hold drops its own line only.
    const Row rows[] = {
        {"TwoDigitFractions",
         u"[00:12.34] first\n[01:02.5] second\n[01:05.00]"_s,
         {{u"first"_s, 12'340ms}, {u"second"_s, 62'500ms}}},
        {"ThreeDigitFractions",
         u"[00:01.345] a\n[00:01.05] b"_s,
         {{u"a"_s, 1'345ms}, {u"b"_s, 1'050ms}}},
        {"LongFractionsAreCut", u"[00:01.23456] a"_s, {{u"a"_s, 1'234ms}}},
        {"CrLfEndsTheText",
         u"[00:01.00] one\r\n[00:02.00] two\r\n"_s,
         {{u"one"_s, 1'000ms}, {u"two"_s, 2'000ms}}},
        {"LinesWithoutTags",
         u"[ar:Someone]\nplain words\n[00:03.00] kept"_s,
         {{u"kept"_s, 3'000ms}}},
        {"SeveralTagsOnALine", u"[00:01.00][00:05.00] chorus"_s, {{u"chorus"_s, 5'000ms}}},
        {"TagWithoutSpaceOrText",
         u"[00:01.00]x\n[00:02.00] \n[00:03.00] ok"_s,
         {{u"ok"_s, 3'000ms}}},
        {"TagInsideALine", u"intro [00:04.10] late start"_s, {{u"late start"_s, 4'100ms}}},
        {"Empty", u""_s, {}},
        {"HugeNumbersAreSkipped",
         u"[99999999999999999999:00.00] x\n[00:01.00] y"_s,
         {{u"y"_s, 1'000ms}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The first argument is the duration, as the text form in the next test shows; only the
        // lines are compared here.
        EXPECT_EQ(ParsedLyrics(u"1"_s, row.lrc).lyrics, row.expected);
    }
}

TEST(LyricsRecord, ParsedExactlyWithSyncedLyricsAndItsTextForm) {
    // The arguments are album, artist, duration, id, plain lyrics, synced lyrics and title.
    // Without synced lyrics there is no parsed form at all.
    const Lyrics plain =
        Lyrics::make(std::nullopt, u"A"_s, u"10"_s, u"1"_s, u"short"_s, std::nullopt, u"T"_s);
    EXPECT_FALSE(plain.parsed);
    EXPECT_EQ(plain.toString(),
              u"Lyrics{artist: A, title: T, album: null, lyrics: short, lyricsSynced: null,"
              u"duration: 10, url: null, id: 1, mediaID: null provider: LyricsProvider.lrcnet}"_s);
    const Lyrics untimed =
        Lyrics::make(u"B"_s, u"A"_s, u"10"_s, u"1"_s, u"a much longer plain text"_s,
                     u"no tags in here at all"_s, u"T"_s);
    // Any synced text gives a parsed form, even one without a single tag; the list inside is then
    // empty. Test for the form and for its lines separately.
    ASSERT_TRUE(untimed.parsed);
    EXPECT_TRUE(untimed.parsed->lyrics.isEmpty());
    // The text form cuts both lyrics to 15 characters: "a much longer p" and "no tags in here".
    // Shorter ones, like "short" above, appear whole.
    EXPECT_TRUE(
        untimed.toString().contains(u"lyrics: a much longer p, lyricsSynced: no tags in here"_s));
    // The time is printed in seconds, 2'000 ms as 2, and each line is followed by a comma and a
    // space, the last one included.
    EXPECT_EQ(ParsedLyrics(u"9"_s, u"[00:02.00] hi"_s).toString(),
              u"ParsedLyrics{lyrics: [2 : hi, ], duration: 9}"_s);
}

}  // namespace
}  // namespace tunora::services
