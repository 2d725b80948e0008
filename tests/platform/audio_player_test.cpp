/*
 * Plays generated tones through libmpv with a null output to check the audio player, then checks
 * how libmpv itself is found and loaded. Player cases each build their own player, act on it and
 * wait on the event loop for the result. The player's queue and current index change within the
 * call, while libmpv catches up later, so the two are compared only after settling. Cases that act
 * during playback pass false to nullOutput and use the 20-second tones, so that no entry runs out
 * in the middle of the test.
 */
#include "platform/audio/audio_player.h"

#include "platform/audio/audio_error.h"
#include "platform/audio/mpv_library.h"

#include "support/audio_player_kit.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"
#include "support/test_audio.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace tunora {
namespace {

using namespace std::chrono_literals;
using test::queueAddresses;
using test::settle;
using test::waitForState;

// Tones made once for the suite: short ones for playing to the end, long ones
// for acting while a real-time output plays.
class AudioPlayerTest : public ::testing::Test {
  protected:
    // Runs once before the first test. The directory must exist first, because the path helpers go
    // through it. The four long tones get 300, 400, 500 and 600 Hz.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir;
        test::generateTone(shortTone(), {.seconds = 1.0});
        for (int i = 0; i < 4; ++i) {
            test::generateTone(longTone(i),
                               {.seconds = 20.0, .frequencyHz = 300 + 100 * i, .sampleRate = 8000});
        }
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static QString shortTone() { return dir_->file(QStringLiteral("short.m4a")); }
    // Only indexes 0 to 3 have a file behind them; the helper does not check.
    static QString longTone(int i) { return dir_->file(QStringLiteral("long%1.wav").arg(i)); }

    // Makes a new source object on each call, even for a path used before, so comparing pointers
    // tells apart two entries that play the same file.
    static AudioSourcePtr file(const QString& path) {
        return std::make_shared<LocalFileSource>(path);
    }
    static AudioQueue longTones(int count) {
        AudioQueue queue;
        for (int i = 0; i < count; ++i) {
            queue.push_back(file(longTone(i)));
        }
        return queue;
    }

    // The queue and libmpv's playlist, compared once libmpv has caught up.
    static void expectInStep(const AudioPlayer& player) {
        // A failed ASSERT leaves only this helper, not the test that called it, so callers that
        // must stop have to check for failure themselves.
        ASSERT_TRUE(settle(player));
        EXPECT_EQ(queueAddresses(player), player.mpvPlaylist());
    }

    // One directory shared by the whole suite, so tests must not change or remove the tones in it.
    static inline test::TempDir* dir_ = nullptr;
};

TEST_F(AudioPlayerTest, PlaysALocalFileToCompleted) {
    AudioPlayer player(test::nullOutput());
    // Attached before the load, or the loading state would be missed.
    test::PlaybackEventLog log(player);
    const auto duration = test::run(player.setAudioSource(file(shortTone())));
    ASSERT_TRUE(duration.has_value());
    EXPECT_NEAR(double(duration->count()), 1000.0, 100.0);
    EXPECT_EQ(player.processingState(), ProcessingState::ready);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.currentIndex(), 0);

    player.play();
    ASSERT_TRUE(waitForState(player, ProcessingState::completed));
    // Reaching the end does not clear playing, which is why the next test has to pause as well as
    // seek.
    EXPECT_TRUE(player.playing());
    EXPECT_GE(player.position().count(), 900);
    // Lets state events that are still posted reach the log before it is read.
    test::drainEvents();
    const std::vector<ProcessingState> expected = {ProcessingState::loading, ProcessingState::ready,
                                                   ProcessingState::completed};
    EXPECT_EQ(log.states(), expected);
    EXPECT_TRUE(log.errors().isEmpty());
}

TEST_F(AudioPlayerTest, CompletedThenSeekToStartWaitsReady) {
    AudioPlayer player(test::nullOutput());
    test::run(player.setAudioSource(file(shortTone())));
    player.play();
    ASSERT_TRUE(waitForState(player, ProcessingState::completed));
    // Seeking leaves the completed state. Since playing is still set, the pause is what keeps the
    // tone from starting over, and the position must stay near zero.
    player.seek(0ms);
    player.pause();
    ASSERT_TRUE(waitForState(player, ProcessingState::ready));
    EXPECT_FALSE(player.playing());
    EXPECT_LT(player.position().count(), 200);
}

TEST_F(AudioPlayerTest, StartsAtTheInitialIndexAndPosition) {
    AudioPlayer player(test::nullOutput(false));
    const auto duration = test::run(player.setAudioSources(longTones(3), 2, 12s));
    ASSERT_TRUE(duration.has_value());
    EXPECT_EQ(player.currentIndex(), 2);
    // The load can finish before the position has reached the start offset, so wait for it.
    // Nothing calls play(), hence the close upper limit.
    ASSERT_TRUE(test::runUntil([&] { return player.position() >= 12s; }));
    EXPECT_LT(player.position(), 14s);
    expectInStep(player);
}

TEST_F(AudioPlayerTest, EditsDuringPlaybackKeepTheQueueAndLibmpvInStep) {
    AudioPlayer player(test::nullOutput(false));
    AudioQueue sources = longTones(3);
    // Kept so that entries can be recognised by pointer after they have moved.
    const AudioSourcePtr a = sources[0], b = sources[1], c = sources[2];
    test::run(player.setAudioSources(sources));
    player.play();
    ASSERT_TRUE(waitForState(player, ProcessingState::ready));

    // Every edit lands in the same order in both, and the entry playing keeps
    // being the current one wherever it moves.
    const AudioSourcePtr d = file(longTone(3));
    // Inserting ahead of the entry that plays shifts its index from 0 to 1 without interrupting
    // it.
    player.insertAudioSource(0, d);  // d a b c
    EXPECT_EQ(player.currentIndex(), 1);
    // The target index counts in the list with the entry already taken out: d a b c without a is d
    // b c, and putting a at 3 gives d b c a.
    player.moveAudioSource(1, 3);  // d b c a
    EXPECT_EQ(player.currentIndex(), 3);
    player.moveAudioSource(3, 0);  // a d b c
    EXPECT_EQ(player.currentIndex(), 0);
    player.removeAudioSourceAt(2);                                         // a d c
    player.insertAudioSources(1, {file(longTone(1)), file(longTone(2))});  // a b' c' d c
    player.addAudioSource(file(shortTone()));
    expectInStep(player);
    // Three left after the removal, two inserted and one appended make 6. The insertion at 1
    // pushes d to index 3 and c to index 4.
    EXPECT_EQ(player.queue().size(), 6u);
    EXPECT_EQ(player.queue()[0], a);
    EXPECT_EQ(player.queue()[3], d);
    EXPECT_EQ(player.queue()[4], c);
    EXPECT_EQ(player.currentIndex(), 0);
    EXPECT_EQ(player.processingState(), ProcessingState::ready);

    // Shuffling reorders both the same way and back.
    const AudioQueue before = player.queue();
    player.setShuffleModeEnabled(true);
    // The entry that plays must be at the front after shuffling, so its index stays 0.
    EXPECT_EQ(player.queue()[0], a);
    expectInStep(player);
    player.setShuffleModeEnabled(false);
    // Switching shuffle off must bring back the exact earlier order, not merely the same entries.
    EXPECT_EQ(player.queue(), before);
    expectInStep(player);

    // Removing the entry that plays goes on with the one after it.
    player.removeAudioSourceAt(0);
    // The state alone may still be that of the removed entry, so wait until no command is pending
    // as well.
    ASSERT_TRUE(test::runUntil([&] {
        return player.processingState() == ProcessingState::ready && player.pendingCommands() == 0;
    }));
    // The index stays 0 but now means the entry that used to be at 1; five of the six are left.
    EXPECT_EQ(player.currentIndex(), 0);
    EXPECT_EQ(player.queue().size(), 5u);
    expectInStep(player);
    (void)b;
}

TEST_F(AudioPlayerTest, RandomEditsNeverPartTheQueueFromLibmpv) {
    AudioPlayer player(test::nullOutput(false));
    test::run(player.setAudioSources(longTones(4)));
    player.play();
    // A fixed seed repeats the same edits on every run. The standard fixes the output of mt19937,
    // and taking a remainder avoids the distributions, whose results may differ between standard
    // libraries.
    std::mt19937 random(20261216);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int round = 0; round < 10; ++round) {
        for (int op = 0; op < 20; ++op) {
            const int size = int(player.queue().size());
            // With fewer than three entries only the two adding operations can be picked. Removal
            // therefore never takes the queue below 2, and pick(size) is never asked for a number
            // out of zero.
            switch (pick(size < 3 ? 2 : 6)) {
                case 0: player.addAudioSource(file(longTone(pick(4)))); break;
                case 1: player.insertAudioSource(pick(size + 1), file(longTone(pick(4)))); break;
                case 2: player.moveAudioSource(pick(size), pick(size)); break;
                case 3: player.removeAudioSourceAt(pick(size)); break;
                case 4: player.setShuffleModeEnabled(!player.shuffleModeEnabled()); break;
                default: player.seek(std::nullopt, pick(size)); break;
            }
        }
        // The 20 operations above run without a turn of the loop between them, so this checks that
        // a whole backlog of commands ends in the same order.
        expectInStep(player);
        // Once the entry asked for has started, libmpv plays the current one.
        ASSERT_TRUE(test::runUntil([&] {
            return player.pendingCommands() == 0 &&
                   player.processingState() != ProcessingState::loading;
        }));
        EXPECT_EQ(player.mpvPlayingIndex(), player.currentIndex());
        // Stops at the first bad round and names it; failures so far, including those inside
        // expectInStep, have not ended the test.
        if (::testing::Test::HasFailure()) {
            FAIL() << "round " << round;
        }
    }
}

TEST_F(AudioPlayerTest, SeeksAcrossEntriesAndLoops) {
    AudioPlayer player(test::nullOutput(false));
    test::run(player.setAudioSources(longTones(3)));
    player.play();
    player.seek(10s, 2);
    // The index follows the seek at once, before libmpv has opened the entry.
    EXPECT_EQ(player.currentIndex(), 2);
    ASSERT_TRUE(test::runUntil([&] {
        return player.processingState() == ProcessingState::ready && player.position() >= 10s;
    }));

    EXPECT_FALSE(player.hasNext());
    player.seekToNext();  // nothing after the last without looping
    EXPECT_EQ(player.currentIndex(), 2);
    // Looping over all joins the ends: next goes from 2 to 0, previous from 0 back to 2, and then
    // to 1.
    player.setLoopMode(LoopMode::all);
    player.seekToNext();
    EXPECT_EQ(player.currentIndex(), 0);
    player.seekToPrevious();
    EXPECT_EQ(player.currentIndex(), 2);
    player.seekToPrevious();
    EXPECT_EQ(player.currentIndex(), 1);
    ASSERT_TRUE(waitForState(player, ProcessingState::ready));
    // The entry begins near its start and does not inherit the 10 s asked for earlier; 5 s leaves
    // room for what has played while waiting.
    EXPECT_LT(player.position(), 5s);
    // Three entries allow indexes 0 to 2, so 3 is refused with an exception and not clamped.
    EXPECT_THROW(player.seek(0ms, 3), ProgramError);
}

TEST_F(AudioPlayerTest, StopKeepsTheQueueAndPlayLoadsAgain) {
    AudioPlayer player(test::nullOutput(false));
    test::run(player.setAudioSources(longTones(2), 1));
    player.play();
    ASSERT_TRUE(waitForState(player, ProcessingState::ready));
    player.stop();
    // Stopping shows in the state within the call, while the queue and the current index stay, so
    // the later play() can load entry 1 again.
    EXPECT_EQ(player.processingState(), ProcessingState::idle);
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.queue().size(), 2u);
    EXPECT_EQ(player.currentIndex(), 1);
    expectInStep(player);
    player.play();
    ASSERT_TRUE(waitForState(player, ProcessingState::ready));
    EXPECT_EQ(player.currentIndex(), 1);
}

TEST_F(AudioPlayerTest, AFileThatCannotLoadIsAPlaybackError) {
    AudioPlayer player(test::nullOutput());
    test::PlaybackEventLog log(player);
    const QString missing = dir_->file(QStringLiteral("missing.m4a"));
    // One failure is reported in two ways: thrown from the awaited load, and sent once to those
    // listening for playback errors.
    EXPECT_THROW(test::run(player.setAudioSource(file(missing))), AudioError);
    test::drainEvents();
    ASSERT_EQ(log.errors().size(), 1);
    EXPECT_FALSE(log.errors().front().isEmpty());
    ASSERT_TRUE(waitForState(player, ProcessingState::idle));
}

TEST_F(AudioPlayerTest, ANewLoadInterruptsTheOneBefore) {
    AudioPlayer player(test::nullOutput());
    // Not awaited before the second load begins, so it is still under way when it is replaced.
    auto first = player.setAudioSource(file(longTone(0)));
    auto second = player.setAudioSource(file(longTone(1)));
    // A try block instead of EXPECT_THROW, because the message has to be checked too.
    try {
        test::run(std::move(first));
        ADD_FAILURE() << "the first load completed";
    } catch (const AudioError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Loading interrupted"));
    }
    EXPECT_TRUE(test::run(std::move(second)).has_value());
    EXPECT_EQ(player.queue().size(), 1u);
    expectInStep(player);
}

TEST_F(AudioPlayerTest, ClearingEmptiesBoth) {
    AudioPlayer player(test::nullOutput());
    test::run(player.setAudioSources(longTones(2)));
    player.clearAudioSources();
    EXPECT_TRUE(player.queue().empty());
    // An empty queue has no current index at all, rather than index 0.
    EXPECT_FALSE(player.currentIndex().has_value());
    EXPECT_EQ(player.processingState(), ProcessingState::idle);
    expectInStep(player);
}

TEST_F(AudioPlayerTest, StartingLaterTakesWhatWasAskedMeanwhile) {
    AudioPlayer::Options options = test::nullOutput(false);
    // Holds libmpv back until start() is called; what is asked before then has to wait.
    options.startLater = true;
    AudioPlayer player(options);
    // The outer optional tells whether the load has finished, the inner one is the duration it may
    // yield.
    std::optional<std::optional<Milliseconds>> loaded;
    auto load = [&]() -> Task<> { loaded = co_await player.setAudioSources(longTones(3), 1, 2s); };
    Task<> loading = load();
    player.setLoopMode(LoopMode::all);
    const AudioSourcePtr first = file(longTone(3));
    player.insertAudioSource(0, first);
    // Loaded as 0 1 2 with 1 current. The insertion gives first 0 1 2 with index 2, and moving the
    // last entry to 1 gives first 2 0 1, so the current one ends at index 3.
    player.moveAudioSource(3, 1);
    player.play();
    Task<> filters = player.setAudioFilters("volume=2");

    // The queue follows every edit at once; libmpv is not there yet.
    test::drainEvents();
    EXPECT_FALSE(player.started());
    EXPECT_FALSE(loaded.has_value());
    EXPECT_TRUE(player.mpvPlaylist().isEmpty());
    // Taken before start() and compared after it, to show that starting does not reorder the
    // entries.
    const AudioQueue expected = {first, player.queue()[1], player.queue()[2], player.queue()[3]};
    EXPECT_EQ(player.queue().size(), 4u);
    EXPECT_EQ(player.currentIndex(), 3);
    EXPECT_TRUE(player.hasNext());  // the last entry, looping all

    player.start();
    player.start();  // once started, nothing more
    test::run(std::move(loading));
    test::run(std::move(filters));
    ASSERT_TRUE(loaded.has_value() && loaded->has_value());
    EXPECT_EQ(player.queue(), expected);
    EXPECT_EQ(player.currentIndex(), 3);
    expectInStep(player);
    EXPECT_EQ(player.mpvPlayingIndex(), 3);
    // The 2 s asked for in the load still apply to its entry, although the edits moved it from
    // index 1 to 3.
    ASSERT_TRUE(test::runUntil([&] { return player.position() >= 2s; }));
    EXPECT_LT(player.position(), 4s);
}

TEST_F(AudioPlayerTest, AStartThatFailsTellsWhatWaitedAndEveryLaterCall) {
    AudioPlayer::Options options = test::nullOutput();
    options.startLater = true;
    options.library = {QStringLiteral("/nonexistent/libmpv-test.so")};
    AudioPlayer player(options);
    Task<std::optional<Milliseconds>> load = player.setAudioSource(file(shortTone()));
    Task<> filters = player.setAudioFilters("volume=2");
    player.play();

    // Passes only if the call throws an AudioError with the loading message; returning normally or
    // another message counts as a failure.
    const auto expectStartError = [](const auto& call) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const AudioError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Could not load libmpv (")))
                << e.message().toStdString();
        }
    };
    // The first start() throws to its caller, and the load and filters that were waiting then fail
    // with the same kind of error. Calls made afterwards must fail too, not wait for a start that
    // cannot come.
    expectStartError([&] { player.start(); });
    expectStartError([&] { test::run(std::move(load)); });
    expectStartError([&] { test::run(std::move(filters)); });
    expectStartError([&] { player.start(); });
    expectStartError([&] { test::run(player.setAudioSource(file(shortTone()))); });
    expectStartError([&] { test::run(player.setAudioFilters("volume=1")); });
    EXPECT_FALSE(player.started());
    // What had been queued for libmpv, the play() included, must not be left pending after the
    // failure.
    EXPECT_EQ(player.pendingCommands(), 0u);
}

}  // namespace
}  // namespace tunora

namespace tunora {
namespace {

TEST(MpvLibrary, TheEnvironmentNamesTheOnlyLibraryToTry) {
    // The variable belongs to the whole process, so it is put back at the end. The checks use
    // EXPECT, which lets a failing test still reach that step.
    const QByteArray before = qgetenv("LIBMPV_LIBRARY_PATH");
    qputenv("LIBMPV_LIBRARY_PATH", "/nonexistent/libmpv-test.so");
    EXPECT_EQ(MpvLibrary::candidates(), QStringList{QStringLiteral("/nonexistent/libmpv-test.so")});
    qunsetenv("LIBMPV_LIBRARY_PATH");
    // Order matters here: the names are candidates to try in turn, with the unversioned one last.
    const QStringList usual = {QStringLiteral("libmpv.so.2"), QStringLiteral("libmpv.so.1"),
                               QStringLiteral("libmpv.so")};
    EXPECT_EQ(MpvLibrary::candidates(), usual);
    if (!before.isEmpty()) {
        qputenv("LIBMPV_LIBRARY_PATH", before);
    }
}

TEST(MpvLibrary, NothingThatLoadsIsAClearError) {
    try {
        // The second loads but is no libmpv.
        MpvLibrary::loadFrom(
            {QStringLiteral("/nonexistent/libmpv-test.so"), QStringLiteral("libz.so.1")});
        ADD_FAILURE() << "loaded";
    } catch (const AudioError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Could not load libmpv (")))
            << e.message().toStdString();
        // The message must mention each library tried, one that could not be opened as well as one
        // that opened but lacks the needed function.
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent/libmpv-test.so")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("libz.so.1: libmpv lacks mpv_create")));
    }
    // Failed attempts must not spoil a later one. This needs a libmpv on the machine that runs the
    // test.
    EXPECT_NO_THROW(MpvLibrary::loadFrom(MpvLibrary::candidates()));
}

}  // namespace
}  // namespace tunora
