// Box files on disk: their names, leftovers of a compaction, locks against
// other processes, failed appends, and recovery from torn, damaged and
// killed writes.
#include "crash_record.h"
#include "store_util.h"
#include "test_util.h"

#include "larder/backend/vm/storage_backend_vm.h"
#include "platform/fs/random_access_file.h"
#include "support/log_capture.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>

namespace tunora::larder {
namespace {

using test::TempStore;
using tunora::test::readFile;
using tunora::test::writeFile;

std::int64_t sizeOf(const QString& path) { return QFileInfo(path).size(); }

QByteArray frameBytes(const Key& key, const Value& value) { return test::encodeFrame(*Frame::value(key, value)); }

const StorageBackendVm& backendOf(const std::shared_ptr<Box>& box) {
    return dynamic_cast<const StorageBackendVm&>(test::implOf(box).backend());
}

// Whether another process could take the lock now (flock(1), without waiting).
bool lockIsFree(const QString& lockPath) {
    return QProcess::execute(QStringLiteral("flock"), {QStringLiteral("-n"), lockPath, QStringLiteral("true")}) == 0;
}

TEST(BoxFiles, FirstOpenCreatesTheFolderAndTheFiles) {
    tunora::test::TempDir dir;
    LarderImpl larder;
    const QString folder = dir.file(QStringLiteral("app/database"));
    larder.init(folder);
    auto box = test::run(larder.openBox(QStringLiteral("SETTINGS")));
    const QString boxFile = folder + QStringLiteral("/settings.larder");
    const QString lockFile = folder + QStringLiteral("/settings.lock");
    EXPECT_EQ(box->path(), boxFile);
    EXPECT_TRUE(fileExists(boxFile));
    EXPECT_EQ(sizeOf(boxFile), 0);
    EXPECT_TRUE(fileExists(lockFile));
    EXPECT_EQ(backendOf(box).writeOffset(), 0);
    test::run(box->close());
    EXPECT_FALSE(fileExists(lockFile));
    EXPECT_TRUE(fileExists(boxFile));
}

TEST(BoxFiles, ATrailingSeparatorGivesTheSameFiles) {
    tunora::test::TempDir dir;
    LarderImpl larder;
    larder.init(dir.path() + QLatin1Char('/'));
    auto box = test::run(larder.openBox(QStringLiteral("History")));
    EXPECT_EQ(box->path(), dir.path() + QStringLiteral("/history.larder"));
    EXPECT_EQ(backendOf(box).lockPath(), dir.path() + QStringLiteral("/history.lock"));
    test::run(box->close());
}

TEST(BoxFiles, LeftoverCompactionFile) {
    const QByteArray live = frameBytes("a", 1);
    const QByteArray compacted = frameBytes("b", 2);
    struct Row {
        const char* name;
        bool boxFile;
        bool compactionFile;
        BoxMap expected;
        bool restoring;
    };
    const Row rows[] = {
        {"box file and leftover: an unfinished compaction is dropped", true, true, {{"a", 1}}, false},
        {"leftover only: a finished compaction is restored", false, true, {{"b", 2}}, true},
        {"neither: a new empty box", false, false, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempStore store;
        const QString boxFile = store.boxFile("box");
        const QString compactionFile = StorageBackendVm::compactionPathOf(boxFile);
        EXPECT_EQ(compactionFile, store.file("box.larderc"));
        if (row.boxFile) {
            writeFile(boxFile, live);
        }
        if (row.compactionFile) {
            writeFile(compactionFile, compacted);
        }
        ::testing::internal::CaptureStdout();
        auto box = store.open("box");
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(test::entriesOf(*box), row.expected);
        EXPECT_EQ(out.find("Restoring compacted file.") != std::string::npos, row.restoring) << out;
        EXPECT_FALSE(fileExists(compactionFile));
        EXPECT_TRUE(fileExists(boxFile));
        test::run(box->close());
    }
}

// A process that holds the lock of a box file until its input closes.
class LockHolder {
public:
    explicit LockHolder(const QString& lockPath) {
        process_.start(QStringLiteral("flock"), {lockPath, QStringLiteral("cat")});
        EXPECT_TRUE(process_.waitForStarted());
        EXPECT_TRUE(tunora::test::runUntil([&] { return !lockIsFree(lockPath); }));
    }
    ~LockHolder() { release(); }
    void release() {
        if (process_.state() != QProcess::NotRunning) {
            process_.closeWriteChannel();
            process_.waitForFinished();
        }
    }

private:
    QProcess process_;
};

TEST(BoxLock, AnotherProcessCannotTakeTheLockOfAnOpenBox) {
    TempStore store;
    auto box = store.open("locked");
    const QString lockPath = store.file("locked.lock");
    EXPECT_FALSE(lockIsFree(lockPath));
    // A refused attempt leaves the holder's lock as it was.
    EXPECT_FALSE(lockIsFree(lockPath));
    EXPECT_TRUE(fileExists(lockPath));
    test::run(box->put("k", 1));
    test::run(box->close());
    EXPECT_TRUE(lockIsFree(lockPath));
}

TEST(BoxLock, AnOpenFailsWhileAnotherProcessHoldsTheLock) {
    TempStore store;
    const QString lockPath = store.file("held.lock");
    const QString compactionFile = store.file("held.larderc");
    writeFile(store.boxFile("held"), frameBytes("a", 1));
    writeFile(compactionFile, frameBytes("b", 2));
    LockHolder holder(lockPath);
    EXPECT_THROW(test::run(store.larder().openBox(QStringLiteral("held"))), LarderError);
    // The refused open touched neither the holder's lock nor the files it guards.
    EXPECT_TRUE(fileExists(lockPath));
    EXPECT_FALSE(lockIsFree(lockPath));
    EXPECT_TRUE(fileExists(compactionFile));
    EXPECT_FALSE(store.larder().isBoxOpen(QStringLiteral("held")));
    holder.release();
    auto box = store.open("held");
    EXPECT_EQ(test::entriesOf(*box), (BoxMap{{"a", 1}}));
    test::run(box->close());
}

// The lock file lives as long as the box is open, held all along, and goes
// when the box closes or the store object goes, even while something still
// holds the box; the box file keeps what was written.
TEST(BoxLock, TheLockFileGoesWhenTheBoxClosesOrTheStoreGoes) {
    tunora::test::TempDir dir;
    const QString closed = dir.file(QStringLiteral("closed.lock"));
    const QString held = dir.file(QStringLiteral("held.lock"));
    const QString idle = dir.file(QStringLiteral("idle.lock"));
    std::shared_ptr<Box> outliving;
    {
        LarderImpl larder;
        larder.init(dir.path());
        auto first = test::run(larder.openBox(QStringLiteral("closed")));
        outliving = test::run(larder.openBox(QStringLiteral("held")));
        test::run(larder.openBox(QStringLiteral("idle")));
        test::run(outliving->put("k", 1));
        for (const QString& lock : {closed, held, idle}) {
            EXPECT_TRUE(fileExists(lock));
            EXPECT_FALSE(lockIsFree(lock));
        }
        test::run(first->close());
        EXPECT_FALSE(fileExists(closed));
        EXPECT_TRUE(fileExists(held));
    }
    EXPECT_FALSE(fileExists(held));
    EXPECT_FALSE(fileExists(idle));
    EXPECT_THROW(test::run(outliving->put("k", 2)), LarderError);
    outliving.reset();

    TempStore store;
    writeFile(store.boxFile("held"), readFile(dir.file(QStringLiteral("held.larder"))));
    auto box = store.open("held");
    EXPECT_EQ(test::entriesOf(*box), (BoxMap{{"k", 1}}));
    test::run(box->close());
}

// A lock file a crash left behind is no obstacle: the next open empties it
// and holds it, and the close removes it.
TEST(BoxLock, ALockFileLeftBehindIsTakenOver) {
    TempStore store;
    const QString lockPath = store.file("stale.lock");
    writeFile(lockPath, "left by a process that died");
    auto box = store.open("stale");
    EXPECT_EQ(sizeOf(lockPath), 0);
    EXPECT_FALSE(lockIsFree(lockPath));
    test::run(box->put("k", 1));
    test::run(box->close());
    EXPECT_FALSE(fileExists(lockPath));
}

// A writer killed with SIGKILL in the middle of its write loop leaves a box
// that reopens to a prefix of its writes; its lock dies with it.
TEST(BoxLock, AKilledWriterLeavesAPrefixAndItsBoxOpensAgain) {
    TempStore store;
    QProcess writer;
    writer.start(QStringLiteral(LARDER_CRASH_WRITER), {store.folder(), QStringLiteral("crash")});
    ASSERT_TRUE(writer.waitForReadyRead(20000)) << writer.readAllStandardError().toStdString();
    ASSERT_EQ(writer.readLine().trimmed(), QByteArray("open"));
    const QString boxFile = store.boxFile("crash");
    ASSERT_TRUE(tunora::test::runUntil([&] { return sizeOf(boxFile) > 256 * 1024; }, std::chrono::seconds(30)));

    // While the writer holds the box, it cannot be opened here.
    EXPECT_TRUE(test::openFailure(store.larder(), QStringLiteral("crash")).contains(QStringLiteral("locked")));
    EXPECT_FALSE(lockIsFree(store.file("crash.lock")));

    writer.kill();
    ASSERT_TRUE(writer.waitForFinished());
    EXPECT_TRUE(fileExists(store.file("crash.lock")));  // left by the crash, not locked
    auto box = store.open("crash");
    const BoxMap entries = test::entriesOf(*box);
    ASSERT_GT(entries.size(), 0u);
    std::int64_t expectedKey = 0;
    for (const auto& [key, value] : entries) {
        ASSERT_EQ(key, Key(expectedKey));
        ASSERT_EQ(value, test::crashRecord(expectedKey));
        ++expectedKey;
    }
    // The kill can only cut the last frame short: nothing is kept aside.
    EXPECT_TRUE(test::damagedTailsOf(boxFile).isEmpty());
    const std::int64_t end = sizeOf(boxFile);
    test::run(box->put(expectedKey, test::crashRecord(expectedKey)));
    EXPECT_EQ(test::implOf(box).keystore().getFrame(expectedKey)->offset(), end);
    test::run(box->close());
}

// The frames of a box's history, one frame per write, with the file's end
// and the box's entries after each.
struct History {
    QByteArray bytes;
    std::vector<std::int64_t> ends;  // ends[i]: end of frame i
    std::vector<BoxMap> states;      // states[k]: entries after the first k frames
};

History recordHistory() {
    TempStore store;
    auto box = store.open("sweep");
    History h;
    h.states.push_back({});
    const auto step = [&](Task<> write) {
        test::run(std::move(write));
        h.ends.push_back(sizeOf(store.boxFile("sweep")));
        h.states.push_back(test::entriesOf(*box));
    };
    step(box->put(0, "zero"));
    step(box->put("song", Map{{"title", "Tum Hi Ho"}, {"duration", 262}, {"liked", true}}));
    step(box->put(7, List{1.5, "x", Value(), List{}}));
    step(box->remove("song"));
    step(box->put("long", QString(70, QChar(u'é'))));
    step(box->put(0, Value()));
    step(box->put("", Value::bytes(QByteArray("\x00\x01\x02", 3))));
    step(box->remove(7));
    step(box->put("last", std::int64_t(1) << 40));
    h.bytes = readFile(store.boxFile("sweep"));
    test::run(box->close());
    EXPECT_EQ(h.ends.back(), h.bytes.size());
    return h;
}

std::size_t framesBefore(const History& h, std::int64_t position) {
    return std::size_t(std::upper_bound(h.ends.begin(), h.ends.end(), position) - h.ends.begin());
}

// What opening a box reported, and the damaged tails it kept.
struct Recovery {
    std::shared_ptr<Box> box;
    std::string out;      // standard output
    QStringList log;      // the store's log
    QByteArrayList kept;  // the damaged-tail files beside the box
};

Recovery openRecovering(TempStore& store, const QString& name) {
    Recovery r;
    test::removeDamagedTails(store.boxFile(name));
    tunora::test::LogCapture capture("larder");
    ::testing::internal::CaptureStdout();
    r.box = store.open(name);
    r.out = ::testing::internal::GetCapturedStdout();
    r.log = capture.messages();
    for (const QString& path : test::damagedTailsOf(store.boxFile(name))) {
        r.kept << readFile(path);
    }
    return r;
}

TEST(CrashRecovery, EveryCutPointKeepsTheCompleteFramesAndTheNextWriteFollowsThem) {
    const History h = recordHistory();
    TempStore store;
    for (qsizetype cut = 0; cut <= h.bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        writeFile(store.boxFile("sweep"), h.bytes.left(cut));
        const std::size_t k = framesBefore(h, cut);
        const std::int64_t boundary = k == 0 ? 0 : h.ends[k - 1];
        Recovery r = openRecovering(store, QStringLiteral("sweep"));
        auto& box = r.box;
        ASSERT_EQ(test::entriesOf(*box), h.states[k]);
        EXPECT_EQ(r.out, "");
        // A frame the end of the file cuts short is what an interrupted
        // append leaves: it is cut and logged, and nothing is kept of it.
        EXPECT_TRUE(r.kept.isEmpty());
        if (cut == boundary) {
            EXPECT_TRUE(r.log.isEmpty()) << r.log.join(u'\n').toStdString();
        } else {
            EXPECT_EQ(r.log, QStringList{QStringLiteral("Cutting off the unfinished last frame of %1: "
                                                        "the %2 bytes from offset %3 on.")
                                             .arg(store.boxFile("sweep"))
                                             .arg(cut - boundary)
                                             .arg(boundary)});
        }
        EXPECT_EQ(sizeOf(store.boxFile("sweep")), boundary);
        test::run(box->put("next", std::int64_t(cut)));
        EXPECT_EQ(test::implOf(box).keystore().getFrame("next")->offset(), boundary);
        box = store.reopen(box);
        BoxMap expected = h.states[k];
        expected["next"] = std::int64_t(cut);
        ASSERT_EQ(test::entriesOf(*box), expected);
        test::run(box->close());
    }
}

TEST(CrashRecovery, ADamagedByteCutsTheFileAtItsFrameAndKeepsTheRestAside) {
    const History h = recordHistory();
    TempStore store;
    int keptAside = 0;
    for (qsizetype at = 0; at < h.bytes.size(); ++at) {
        SCOPED_TRACE(at);
        QByteArray damaged = h.bytes;
        damaged[at] = char(damaged[at] ^ (1 << (at % 8)));
        writeFile(store.boxFile("sweep"), damaged);
        const std::size_t k = framesBefore(h, at);
        const std::int64_t boundary = k == 0 ? 0 : h.ends[k - 1];
        Recovery r = openRecovering(store, QStringLiteral("sweep"));
        ASSERT_EQ(test::entriesOf(*r.box), h.states[k]);
        EXPECT_EQ(sizeOf(store.boxFile("sweep")), boundary);
        // Nothing is destroyed: the frames from the damaged one on are kept
        // aside, unless the damage made a length that runs past the end of
        // the file, which reads as an append cut short.
        const std::uint32_t length = qFromLittleEndian<std::uint32_t>(damaged.constData() + boundary);
        if (at - boundary < 4 && length >= 8 && length > damaged.size() - boundary) {
            EXPECT_TRUE(r.kept.isEmpty());
        } else {
            EXPECT_EQ(r.kept, QByteArrayList{damaged.mid(boundary)});
            EXPECT_TRUE(r.log.join(u'\n').contains(QStringLiteral("Recovering corrupted box.")))
                << r.log.join(u'\n').toStdString();
            ++keptAside;
        }
        test::run(r.box->close());
    }
    EXPECT_GT(keptAside, h.bytes.size() * 9 / 10);
}

// A box keeps the newest few of its damaged tails; files that only look
// like them, and other boxes' tails, stay.
TEST(CrashRecovery, OnlyTheNewestDamagedTailsAreKept) {
    TempStore store;
    const QByteArray first = frameBytes("a", 1);
    QByteArray bad = frameBytes("b", 2);
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);  // the CRC fails
    const QStringList older{
        store.file("odd.damaged-tail-20200101T000000.000Z"), store.file("odd.damaged-tail-20200102T000000.000Z"),
        store.file("odd.damaged-tail-20200102T000000.000Z-2"), store.file("odd.damaged-tail-20200102T000000.000Z-10")};
    const QStringList foreign{
        store.file("odd.damaged-tail-notes.txt"), store.file("odd.damaged-tail-20200101T000000.000Z.bak"),
        store.file("oddity.damaged-tail-20200101T000000.000Z"), store.file("odd.x.damaged-tail-20200101T000000.000Z")};
    for (const QString& path : older + foreign) {
        writeFile(path, "old");
    }
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        writeFile(store.boxFile("odd"), first + bad);
        auto box = store.open("odd");
        EXPECT_EQ(test::entriesOf(*box), (BoxMap{{"a", 1}}));
        test::run(box->close());
        const QStringList kept = StorageBackendVm::damagedTailsOf(store.boxFile("odd"));
        ASSERT_EQ(kept.size(), StorageBackendVm::kKeptDamagedTails);
        made << kept.back();
        EXPECT_EQ(readFile(made.back()), bad);
        EXPECT_EQ(kept, (older + made).mid(older.size() + made.size() - 3));
        // Beside them, the two foreign files the plain pattern matches.
        EXPECT_EQ(test::damagedTailsOf(store.boxFile("odd")).size(), 3 + 2);
    }
    for (const QString& path : foreign) {
        EXPECT_TRUE(fileExists(path)) << path.toStdString();
    }
}

// A box file with an intact frame, a frame whose CRC matches but whose key
// type is unknown, and an intact frame behind it: the box opens with the
// first, and the rest is kept aside under a name that gives the time.
TEST(CrashRecovery, AFrameThatCannotBeDecodedIsCutLikeADamagedOne) {
    TempStore store;
    const QByteArray first = frameBytes("a", 1);
    const QByteArray rest = test::rawFrame(test::fromHex("05 00")) + frameBytes("b", 2);
    writeFile(store.boxFile("odd"), first + rest);
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    Recovery r = openRecovering(store, QStringLiteral("odd"));
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
    EXPECT_EQ(test::entriesOf(*r.box), (BoxMap{{"a", 1}}));
    EXPECT_EQ(sizeOf(store.boxFile("odd")), first.size());
    EXPECT_EQ(r.kept, QByteArrayList{rest});
    const QString report = r.log.join(u'\n');
    EXPECT_TRUE(report.contains(QStringLiteral("offset %1 is undecodable (Unsupported key type.").arg(first.size())))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("the %1 bytes").arg(rest.size()))) << report.toStdString();

    const QStringList kept = test::damagedTailsOf(store.boxFile("odd"));
    ASSERT_EQ(kept.size(), 1);
    const QString prefix = store.file("odd.damaged-tail-");
    ASSERT_TRUE(kept[0].startsWith(prefix)) << kept[0].toStdString();
    QDateTime at = QDateTime::fromString(kept[0].mid(prefix.size()), QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    at.setTimeSpec(Qt::UTC);
    EXPECT_TRUE(at >= before && at <= after) << kept[0].toStdString();
    EXPECT_EQ(StorageBackendVm::damagedTailPathOf(store.boxFile("odd"), at), kept[0]);

    // The box goes on: writes land where the cut was, and the kept file stays.
    test::run(r.box->put("c", 3));
    r.box = store.reopen(r.box);
    EXPECT_EQ(test::entriesOf(*r.box), (BoxMap{{"a", 1}, {"c", 3}}));
    EXPECT_EQ(test::damagedTailsOf(store.boxFile("odd")), kept);
    test::run(r.box->close());
}

// When the damaged tail cannot be kept aside, nothing is cut: the box opens
// with the frames before it, and the tail is kept and cut before the first
// write; a box closed before that leaves it for the next open.
TEST(CrashRecovery, ATailThatCannotBeKeptAsideIsNotCut) {
    for (const bool writeFirst : {true, false}) {
        SCOPED_TRACE(writeFirst ? "a write comes first" : "the box closes first");
        TempStore store;
        const QByteArray first = frameBytes("a", 1);
        const QByteArray rest = test::fromHex("08 00 00 00 00 00 00 00") + frameBytes("b", 2);
        writeFile(store.boxFile("stuck"), first + rest);
        test::failNextFolderSync(EIO);  // the kept copy cannot be made durable
        Recovery r = openRecovering(store, QStringLiteral("stuck"));
        EXPECT_EQ(test::entriesOf(*r.box), (BoxMap{{"a", 1}}));
        EXPECT_TRUE(r.kept.isEmpty());
        EXPECT_EQ(sizeOf(store.boxFile("stuck")), first.size() + rest.size());
        EXPECT_TRUE(r.log.join(u'\n').contains(QStringLiteral("could not be kept aside")))
            << r.log.join(u'\n').toStdString();
        BoxMap expected{{"a", 1}};
        if (writeFirst) {
            test::run(r.box->put("c", 3));
            EXPECT_EQ(test::implOf(r.box).keystore().getFrame("c")->offset(), first.size());
            expected["c"] = 3;
            EXPECT_EQ(test::damagedTailsOf(store.boxFile("stuck")).size(), 1);
            test::run(r.box->close());
            r.box = store.open("stuck");
        } else {
            test::run(r.box->close());
            EXPECT_EQ(sizeOf(store.boxFile("stuck")), first.size() + rest.size());
            r = openRecovering(store, QStringLiteral("stuck"));
        }
        EXPECT_EQ(test::entriesOf(*r.box), expected);
        EXPECT_EQ(readFile(test::damagedTailsOf(store.boxFile("stuck")).value(0)), rest);
        test::run(r.box->close());
    }
}

// A batch whose append fails part-way never comes back, whatever happens
// next: it is cut off the file at once, or, when that cut fails too, its
// first frame is marked damaged at once and the cut is made before the next
// append or when the box closes. The next write lands where it began. A
// batch of many blocks fails in the middle of its gathering write.
TEST(FailedAppend, APartlyWrittenBatchNeverComesBack) {
    enum class Then { NextWrite, Close, ProcessEnds };
    struct Row {
        const char* name;
        bool cutFails;
        Then then;
        int records = 5;
        int chars = 30;
        std::int64_t room = 100;  // the first frames of the batch fit, the rest do not
    };
    const Row rows[] = {
        {"the cut succeeds", false, Then::NextWrite},
        {"the cut fails, the next write makes it", true, Then::NextWrite},
        {"the cut fails, closing the box makes it", true, Then::Close},
        {"the cut fails, the process ends before any retry", true, Then::ProcessEnds},
        {"many blocks, the cut succeeds", false, Then::NextWrite, 200, 2000, 150000},
        {"many blocks, the cut fails, the process ends", true, Then::ProcessEnds, 200, 2000, 150000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempStore store;
        auto box = store.open("batch");
        test::run(box->putAll({{"a", 1}, {"b", 2}}));
        const BoxMap before = test::entriesOf(*box);
        const std::int64_t end = sizeOf(store.boxFile("batch"));
        {
            test::FileSizeCap cap;
            cap.set(end + row.room);
            BoxEntries batch;
            for (int i = 0; i < row.records; ++i) {
                batch.emplace_back(QStringLiteral("new%1").arg(i), QString(row.chars, QChar(u'x')));
            }
            Task<> write = box->putAll(batch);
            if (row.cutFails) {
                test::failNextTruncate(EIO);
            }
            const QString failure = test::failureOf(std::move(write));
            EXPECT_TRUE(failure.contains(QStringLiteral("File too large"))) << failure.toStdString();
        }
        EXPECT_EQ(sizeOf(store.boxFile("batch")), row.cutFails ? end + row.room : end);
        EXPECT_EQ(test::entriesOf(*box), before);
        BoxMap expected = before;
        switch (row.then) {
            case Then::NextWrite: {
                test::run(box->put("c", 3));
                const Frame& c = *test::implOf(box).keystore().getFrame("c");
                EXPECT_EQ(c.offset(), end);
                EXPECT_EQ(sizeOf(store.boxFile("batch")),
                          end + *c.length());  // nothing of the batch is left
                expected["c"] = 3;
                box = store.reopen(box);
                break;
            }
            case Then::Close:
                test::run(box->close());
                EXPECT_EQ(sizeOf(store.boxFile("batch")), end);
                box = store.open("batch");
                break;
            case Then::ProcessEnds: {
                // The file as a process that ends now leaves it, opened elsewhere.
                TempStore elsewhere;
                writeFile(elsewhere.boxFile("batch"), readFile(store.boxFile("batch")));
                Recovery r = openRecovering(elsewhere, QStringLiteral("batch"));
                EXPECT_EQ(test::entriesOf(*r.box), before);
                EXPECT_EQ(sizeOf(elsewhere.boxFile("batch")), end);
                test::run(r.box->close());
                break;
            }
        }
        EXPECT_EQ(test::entriesOf(*box), expected);
        test::run(box->close());
    }
}

}  // namespace
}  // namespace tunora::larder
