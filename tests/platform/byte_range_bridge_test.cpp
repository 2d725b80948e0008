/*
 * Drives the byte-range bridge over HTTP, first with a plain HTTP client and then with libmpv
 * playing through AudioPlayer. A source is added and reached through the address the bridge gives
 * it. The tests then compare what comes out (status, body, player state) with the calls the source
 * recorded, which show whether bytes were asked for once, again or in pieces. Waiting goes through
 * the event loop helpers, since answers and libmpv's moves arrive after the call that caused them.
 * The playback tests share one generated tone, which exists only while their suite runs.
 */
#include "platform/audio/byte_range_bridge.h"

#include "platform/audio/audio_error.h"
#include "platform/audio/audio_player.h"
#include "platform/http/http_client.h"

#include "support/audio_player_kit.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"

#include <gtest/gtest.h>

#include <memory>

namespace tunora {
namespace {

using namespace std::chrono_literals;
using test::MemoryRangeSource;
using Call = MemoryRangeSource::Call;

// The letters repeat every 26 bytes, so a body cut at a wrong offset differs from the expected
// one: byte 100 is 'w' (100 % 26 = 22), byte 101 is 'x'. A shift by a multiple of 26 would look
// the same.
QByteArray pattern(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i) {
        bytes[i] = char('a' + i % 26);
    }
    return bytes;
}

// An empty range sends no Range header at all, which is how the "NoRange" row asks for the whole
// source. The client is local, so the answer has to be complete before this returns.
HttpResponse get(const QUrl& url, const QByteArray& range = {}) {
    HttpClient client;
    HttpHeaders headers;
    if (!range.isEmpty()) {
        headers.add("Range", range);
    }
    return test::run(client.send(HttpRequest::get(url, headers)));
}

// One request with both of its sides: what the client gets back and what the source is asked. HTTP
// range ends are inclusive while a Call's end is exclusive, so "bytes=0-99" stands beside {0,
// 100}.
struct RangeCase {
    const char* name;
    QByteArray range;
    int status;
    // Empty for the 200 rows, where the header must be absent or empty.
    QByteArray contentRange;
    qint64 first, length;  // the body: bytes [first, first + length)
    // The end is passed on as requested, not cut to the size: "bytes=990-2000" asks the source for
    // {990, 2001} although only 10 bytes come back.
    Call call;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RangeCase. Failures then print the row's name instead of its raw bytes.
void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class BridgeRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(BridgeRanges, BecomeSourceCallsAndAnswers) {
    const RangeCase& c = GetParam();
    ByteRangeBridge bridge;
    auto source = std::make_shared<MemoryRangeSource>(pattern(1000));
    const QUrl url = bridge.add(source);
    const HttpResponse response = get(url, c.range);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.headers.value("Content-Range"), c.contentRange);
    EXPECT_EQ(response.body, pattern(1000).mid(c.first, c.length));
    // Fatal, because the next check reads element 0. The 416 row expects a call too: the source is
    // asked even when the start lies past its end.
    ASSERT_EQ(source->calls().size(), 1u);
    EXPECT_EQ(source->calls()[0], c.call);
    // A 416 answer carries no audio, so the type and range headers are checked for the 200 and 206
    // rows only.
    if (c.status != 416) {
        EXPECT_EQ(response.headers.value("Content-Type"), "audio/wav");
        EXPECT_EQ(response.headers.value("Accept-Ranges"), "bytes");
    }
}

// The last argument turns each row's name into a part of the test name, so the names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, BridgeRanges,
    ::testing::Values(
        RangeCase{"NoRange", {}, 200, {}, 0, 1000, {std::nullopt, std::nullopt}},
        RangeCase{"Closed", "bytes=0-99", 206, "bytes 0-99/1000", 0, 100, {0, 100}},
        RangeCase{"Open", "bytes=900-", 206, "bytes 900-999/1000", 900, 100, {900, std::nullopt}},
        RangeCase{
            "EndPastTheSize", "bytes=990-2000", 206, "bytes 990-999/1000", 990, 10, {990, 2001}},
        // Forms the decoder never sends are read as no range.
        RangeCase{"Suffix", "bytes=-100", 200, {}, 0, 1000, {std::nullopt, std::nullopt}},
        RangeCase{"Several", "bytes=0-1,5-9", 200, {}, 0, 1000, {std::nullopt, std::nullopt}},
        RangeCase{
            "StartPastTheEnd", "bytes=1000-", 416, "bytes */1000", 0, 0, {1000, std::nullopt}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ByteRangeBridge, ContinuesAnAnswerTheSourceCutShort) {
    ByteRangeBridge bridge;
    auto source = std::make_shared<MemoryRangeSource>(pattern(1000));
    // An open-ended request now yields at most 300 bytes, while the client still expects a single
    // answer with all 900 bytes from 100 on.
    source->openLength = 300;
    const HttpResponse response = get(bridge.add(source), "bytes=100-");
    EXPECT_EQ(response.status, 206);
    EXPECT_EQ(response.headers.value("Content-Range"), "bytes 100-999/1000");
    EXPECT_EQ(response.body, pattern(1000).mid(100));
    // Each call starts where the last answer stopped: 100 + 300 = 400, then 700. The third answer
    // ends at 1000, the size, so no fourth call follows.
    const std::vector<Call> expected = {
        {100, std::nullopt}, {400, std::nullopt}, {700, std::nullopt}};
    EXPECT_EQ(source->calls(), expected);
}

TEST(ByteRangeBridge, AFailingSourceGives500AndKeepsItsMessage) {
    ByteRangeBridge bridge;
    auto source = std::make_shared<MemoryRangeSource>(pattern(10));
    source->failure = QStringLiteral("Failed to load audio: 403");
    const QUrl url = bridge.add(source);
    const HttpResponse response = get(url, "bytes=0-");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.body, "Failed to load audio: 403");
    // Failures are looked up by address, which keeps the source's own words available beyond the
    // HTTP answer.
    EXPECT_EQ(bridge.lastFailure(url), QStringLiteral("Failed to load audio: 403"));
}

TEST(ByteRangeBridge, APreparedAnswerServesTheFirstRequest) {
    ByteRangeBridge bridge;
    auto source = std::make_shared<MemoryRangeSource>(pattern(1000));
    const QUrl url = bridge.add(source);
    test::run(bridge.prepare(url));
    // The call is made by the preparation itself, before any HTTP request. The count must still be
    // 1 after the first request below.
    ASSERT_EQ(source->calls().size(), 1u);
    const HttpResponse response = get(url, "bytes=0-");
    EXPECT_EQ(response.status, 206);
    EXPECT_EQ(response.body, pattern(1000));
    EXPECT_EQ(source->calls().size(), 1u);
    // Only once: the next request asks the source again.
    get(url, "bytes=0-");
    EXPECT_EQ(source->calls().size(), 2u);
}

TEST(ByteRangeBridge, UnknownAndRemovedAddressesGive404) {
    ByteRangeBridge bridge;
    const QUrl url = bridge.add(std::make_shared<MemoryRangeSource>(pattern(10)));
    bridge.remove(url);
    EXPECT_FALSE(bridge.serves(url));
    // The bridge still answers after its only entry is gone, so the client sees a status and not a
    // failed connection.
    EXPECT_EQ(get(url).status, 404);
}

TEST(ByteRangeBridge, ADecoderThatLeavesDropsTheSourceStream) {
    ByteRangeBridge bridge;
    // Large enough that the answer is still under way once the first chunk has been read. A small
    // body could be finished by then, leaving no open stream to count.
    auto source = std::make_shared<MemoryRangeSource>(pattern(8 * 1024 * 1024));
    const QUrl url = bridge.add(source);
    {
        // At the end of this block the stream is destroyed before the client, in reverse order of
        // declaration, with most of the body unread.
        HttpClient client;
        HttpStream stream = test::run(client.open(HttpRequest::get(url)));
        ASSERT_TRUE(test::run(stream.next()).has_value());
        EXPECT_EQ(source->openStreams(), 1);
    }
    // The source's stream is released only after the bridge notices the disconnect, so this has to
    // wait instead of checking once.
    EXPECT_TRUE(test::runUntil([&] { return source->openStreams() == 0; }));
}

// Byte-range entries through the real libmpv.
class BridgedPlayback : public ::testing::Test {
  protected:
    // Runs once for the whole suite. The folder is held by a raw pointer so that the teardown can
    // delete it at a fixed moment, before static objects are destroyed.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::generateTone(dir_->file(QStringLiteral("tone.wav")),
                           {.seconds = 4.0, .sampleRate = 8000});
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QByteArray tone() { return test::readFile(dir_->file(QStringLiteral("tone.wav"))); }
    // Valid only between the suite's setup and teardown; tone() dereferences it without a check.
    static inline test::TempDir* dir_ = nullptr;
};

TEST_F(BridgedPlayback, PlaysAcrossCutAnswersToCompleted) {
    AudioPlayer player(test::nullOutput());
    auto source = std::make_shared<MemoryRangeSource>(tone());
    source->openLength = 20000;  // the 64 KB file in several answers
    const auto duration = test::run(player.setAudioSource(source));
    ASSERT_TRUE(duration.has_value());
    EXPECT_NEAR(double(duration->count()), 4000.0, 100.0);
    // libmpv reads ahead of the position.
    EXPECT_TRUE(test::runUntil([&] { return player.bufferedPosition() > player.position(); }));
    // Play starts only here, so the read-ahead above is observed before playback has been asked
    // for.
    player.play();
    ASSERT_TRUE(test::waitForState(player, ProcessingState::completed));
    // A lower bound, because libmpv decides how it reads. Straight through, 64 KB in steps of
    // 20000 would take four calls, at 0, 20000, 40000 and 60000.
    EXPECT_GE(source->calls().size(), 3u);
}

// libmpv opens the next entry while the current one ends (playlist
// prefetch) and plays that opening: the entry's bytes are asked once, not a
// second time by the preparation of its load.
TEST_F(BridgedPlayback, AnEntryOpenedAheadIsAskedForItsBytesOnce) {
    AudioPlayer player(test::nullOutput());
    // Three separate objects over equal bytes, so that each entry's calls are recorded on their
    // own.
    const std::vector<std::shared_ptr<MemoryRangeSource>> sources{
        std::make_shared<MemoryRangeSource>(tone()), std::make_shared<MemoryRangeSource>(tone()),
        std::make_shared<MemoryRangeSource>(tone())};
    test::run(player.setAudioSources({sources[0], sources[1], sources[2]}));
    player.play();
    ASSERT_TRUE(test::runUntil(
        [&] {
            // Both conditions are needed: the index alone would already hold while the last entry
            // is still playing.
            return player.currentIndex() == 2 &&
                   player.processingState() == ProcessingState::completed;
        },
        30s));
    for (std::size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sources[i]->calls(), (std::vector<Call>{{0, std::nullopt}}));
    }
}

TEST_F(BridgedPlayback, EditsDuringPlaybackKeepTheQueueAndLibmpvInStep) {
    const QString file = dir_->file(QStringLiteral("long.wav"));
    // The test expects the state to be ready after all edits, so the playing entry must outlast
    // them; this tone is five times as long as the shared one.
    test::generateTone(file, {.seconds = 20.0, .sampleRate = 8000});
    const QByteArray bytes = test::readFile(file);
    auto ranged = [&] { return std::make_shared<MemoryRangeSource>(bytes); };
    AudioPlayer player(test::nullOutput(false));
    const AudioSourcePtr first = ranged();
    test::run(player.setAudioSources({first, std::make_shared<LocalFileSource>(file), ranged()}));
    player.play();
    ASSERT_TRUE(test::waitForState(player, ProcessingState::ready));

    // The playing entry moves from 0 to 1 with this insert, and the move then takes it away from
    // 1. The local file slides into that place, so the removal at 1 hits the file and not the
    // entry being played.
    player.insertAudioSource(0, ranged());
    player.moveAudioSource(1, 3);
    player.removeAudioSourceAt(1);
    player.insertAudioSources(2, {ranged(), std::make_shared<LocalFileSource>(file)});
    // Checked before settling: the player's own queue and index change at once, while libmpv's
    // playlist may follow later.
    EXPECT_EQ(player.queue()[player.currentIndex().value()], first);
    ASSERT_TRUE(test::settle(player));
    EXPECT_EQ(test::queueAddresses(player), player.mpvPlaylist());
    EXPECT_EQ(player.processingState(), ProcessingState::ready);

    // The removed entry's address is no longer served.
    const QString removed = test::queueAddresses(player).front();
    // Entry 0 is the range source inserted first above, which no later edit displaced. It is not
    // the current entry, and its address belongs to the bridge.
    player.removeAudioSourceAt(0);
    EXPECT_FALSE(player.bridge().serves(QUrl(removed)));
    ASSERT_TRUE(test::settle(player));
    EXPECT_EQ(test::queueAddresses(player), player.mpvPlaylist());
}

TEST_F(BridgedPlayback, ASlowFirstRangeOutlastsTheNetworkTimeOut) {
    AudioPlayer::Options options = test::nullOutput();
    options.networkTimeoutSeconds = 1;
    AudioPlayer player(options);
    auto source = std::make_shared<MemoryRangeSource>(tone());
    // Two and a half times the one-second network limit, so a load that counted the source's first
    // answer against that limit would fail.
    source->firstDelay = 2500ms;
    EXPECT_TRUE(test::run(player.setAudioSource(source), 20s).has_value());
    player.play();
    ASSERT_TRUE(test::waitForState(player, ProcessingState::completed));
}

TEST_F(BridgedPlayback, AFailingSourceIsAPlaybackErrorWithItsMessage) {
    AudioPlayer player(test::nullOutput());
    // Created before the load so that it sees the error event, which must come in addition to the
    // exception.
    test::PlaybackEventLog log(player);
    auto source = std::make_shared<MemoryRangeSource>(tone());
    source->failure = QStringLiteral("Failed to load audio: 500");
    try {
        test::run(player.setAudioSource(source));
        ADD_FAILURE() << "loaded";
    } catch (const AudioError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Failed to load audio: 500"));
    }
    // Lets queued events arrive first, so that a second report of the same failure would be
    // counted below.
    test::drainEvents();
    EXPECT_EQ(log.errors(), QStringList{QStringLiteral("Failed to load audio: 500")});
    EXPECT_TRUE(test::waitForState(player, ProcessingState::idle));
}

// A failed entry holds the player: libmpv's own move to the entry after it
// is undone before that entry is opened, whatever its kind, and whether or
// not play was asked before the failure.
TEST_F(BridgedPlayback, AFailedEntryStaysCurrentAndNothingAfterItIsAsked) {
    struct Case {
        const char* name;
        bool localNext;
        bool playFirst;
    };
    const Case cases[] = {
        {"a byte-range entry next, paused", false, false},
        {"a byte-range entry next, playing", false, true},
        {"a file next, playing", true, true},
    };
    const QString file = dir_->file(QStringLiteral("tone.wav"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioPlayer player(test::nullOutput());
        test::PlaybackEventLog log(player);
        auto refused = std::make_shared<MemoryRangeSource>(tone());
        refused->failure = QStringLiteral("Failed to load audio: 403");
        auto next = std::make_shared<MemoryRangeSource>(tone());
        AudioQueue queue{refused};
        // A local file records no calls, so in this row it is the indexes and events that show
        // whether libmpv moved on to it.
        if (c.localNext) {
            queue.push_back(std::make_shared<LocalFileSource>(file));
        }
        queue.push_back(next);
        // The task is kept and not awaited yet, so that play can be asked before the failure
        // arrives.
        auto load = player.setAudioSources(queue);
        if (c.playFirst) {
            player.play();
        }
        EXPECT_THROW(test::run(std::move(load)), AudioError);
        ASSERT_TRUE(test::waitForState(player, ProcessingState::idle));
        ASSERT_TRUE(test::settle(player));
        // The condition never holds, so this handles events for the full 300 ms; the result is of
        // no interest.
        test::runUntil([] { return false; }, 300ms);  // time for libmpv to move, were it to

        EXPECT_EQ(player.currentIndex(), 0);
        EXPECT_EQ(player.processingState(), ProcessingState::idle);
        // The message dereferences the optional, which is fine because GoogleTest evaluates it
        // only when the check fails, and then there is a value.
        EXPECT_FALSE(player.mpvPlayingIndex().has_value())
            << "libmpv went on to " << *player.mpvPlayingIndex();
        EXPECT_EQ(refused->calls().size(), 1u);
        EXPECT_TRUE(next->calls().empty());
        EXPECT_EQ(log.errors(), QStringList{QStringLiteral("Failed to load audio: 403")});
        // Looks at every event, so even a brief visit to a later entry that was undone again would
        // show. Events without an index count as 0.
        for (const PlaybackEvent& event : log.events()) {
            EXPECT_EQ(event.currentIndex.value_or(0), 0);
        }

        // Play loads the failed entry again, and it fails again on its own.
        player.play();
        ASSERT_TRUE(test::runUntil([&] { return log.errors().size() == 2; }));
        ASSERT_TRUE(test::waitForState(player, ProcessingState::idle));
        EXPECT_EQ(player.currentIndex(), 0);
        EXPECT_EQ(refused->calls().size(), 2u);
        EXPECT_TRUE(next->calls().empty());
    }
}

// A source whose answers wait until the test lets them go.
class HeldRangeSource final : public ByteRangeSource {
  public:
    explicit HeldRangeSource(QByteArray bytes)
        : ByteRangeSource(std::nullopt),
          bytes_(std::make_shared<MemoryRangeSource>(std::move(bytes))) {}

    Task<ByteRangeResponse> request(std::optional<qint64> start,
                                    std::optional<qint64> end) override {
        ++asked;
        // The coroutine keeps its own references, so after its first suspension it no longer
        // touches this object, and the source may be destroyed while a request waits.
        const auto bytes = bytes_;
        const auto held = held_;
        while (*held) {
            co_await delay(10ms);
        }
        co_return co_await bytes->request(start, end);
    }
    // Ends every waiting request at its next 10 ms check and lets later ones through without
    // waiting, as nothing sets the flag back.
    void release() { *held_ = false; }

    int asked = 0;

  private:
    std::shared_ptr<MemoryRangeSource> bytes_;
    std::shared_ptr<bool> held_ = std::make_shared<bool>(true);
};

TEST_F(BridgedPlayback, PausingWhileAnEntryLoadsStopsTheLoadAndPlayTakesItUp) {
    AudioPlayer player(test::nullOutput());
    auto source = std::make_shared<HeldRangeSource>(tone());
    auto load = player.setAudioSource(source);
    player.play();
    // Waits until the request has reached the source, so that the pause falls in the middle of a
    // load.
    ASSERT_TRUE(test::runUntil([&] { return source->asked == 1; }));
    EXPECT_EQ(player.mpvPlayingIndex(), 0);

    // libmpv leaves the entry at once, though its first range is still asked for.
    player.pause();
    // The player's state changes within the call to pause; libmpv's own departure is awaited
    // separately below.
    EXPECT_EQ(player.processingState(), ProcessingState::idle);
    EXPECT_FALSE(player.playing());
    EXPECT_TRUE(test::runUntil([&] { return !player.mpvPlayingIndex().has_value(); }))
        << "libmpv still waits for the entry";
    ASSERT_TRUE(test::settle(player));
    EXPECT_EQ(player.processingState(), ProcessingState::idle);
    EXPECT_EQ(player.currentIndex(), 0);

    // Play loads it again; the answer still coming serves it, asked once.
    player.play();
    EXPECT_EQ(player.processingState(), ProcessingState::loading);
    source->release();
    // This is the task from the first load: it stays pending through the pause and gets its
    // duration from the load that play started.
    EXPECT_TRUE(test::run(std::move(load), 20s).has_value());
    ASSERT_TRUE(test::waitForState(player, ProcessingState::completed));
    EXPECT_EQ(source->asked, 1);
}

}  // namespace
}  // namespace tunora
