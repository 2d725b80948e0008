// Compaction: which frames the rewritten file keeps and where they land,
// writes and rollbacks around a compaction, and its failures before and
// after the box file is replaced.
#include "store_util.h"
#include "test_util.h"

#include "larder/backend/backend_manager.h"
#include "larder/backend/vm/storage_backend_vm.h"
#include "larder/binary/frame_helper.h"
#include "platform/fs/random_access_file.h"
#include "support/log_capture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace tunora::larder {
namespace {

using test::TempStore;
using tunora::test::readFile;

std::int64_t sizeOf(const QString& path) { return QFileInfo(path).size(); }

// Puts keys 0..keys-1 `rounds` times with values of varying size and deletes
// every third key: many superseded and deletion frames.
void churn(Box& box, int keys, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < keys; ++k) {
            test::run(box.put(k, QString(1 + (k * 7 + round * 13) % 90, QChar(u'a' + round % 26))));
        }
    }
    for (int k = 0; k < keys; k += 3) {
        test::run(box.remove(k));
    }
}

// Every frame of the index points at bytes of the file that decode to it;
// when exact, the file holds nothing else.
void expectFileMatchesIndex(const std::shared_ptr<Box>& box, bool exact = true) {
    const QByteArray bytes = readFile(box->path());
    const Keystore& index = test::implOf(box).keystore();
    std::int64_t total = 0;
    for (const FramePtr& frame : index.frames()) {
        ASSERT_GE(frame->offset(), 0);
        ASSERT_LE(frame->offset() + *frame->length(), bytes.size());
        Keystore decoded;
        const QByteArray slice = bytes.mid(qsizetype(frame->offset()), qsizetype(*frame->length()));
        ASSERT_EQ(FrameHelper::framesFromBytes(slice, decoded, test::defaultRegistry()), -1);
        ASSERT_EQ(decoded.length(), 1);
        EXPECT_EQ(*decoded.frames().toVector().front(), *frame);
        total += *frame->length();
    }
    if (exact) {
        EXPECT_EQ(total, bytes.size());
        EXPECT_EQ(test::frameSpans(bytes).size(), std::size_t(index.length()));
    }
}

TEST(Compaction, AFileOfLiveFramesCompactsToTheSameBytes) {
    TempStore store;
    auto box = store.open("live");
    test::run(box->putAll({{"a", 1}, {2, "two"}, {"c", Map{{"x", List{1, 2}}}}, {"d", QString(70000, QChar(u'd'))}}));
    test::run(box->put("e", true));
    test::run(box->close());
    const QByteArray before = readFile(store.boxFile("live"));

    BackendManager manager;
    std::unique_ptr<StorageBackend> backend = test::run(manager.open(QStringLiteral("live"), store.folder()));
    Keystore index(BoxEventNotifier{}, &store.larder());
    test::run(backend->initialize(store.larder(), index));
    std::vector<std::int64_t> offsets;
    for (const FramePtr& frame : index.frames()) {
        offsets.push_back(frame->offset());
    }
    test::run(backend->compact(index));
    EXPECT_EQ(readFile(store.boxFile("live")), before);
    std::vector<std::int64_t> after;
    for (const FramePtr& frame : index.frames()) {
        after.push_back(frame->offset());
    }
    EXPECT_EQ(after, offsets);
    test::run(backend->close());
}

TEST(Compaction, KeepsOneFramePerLiveKeyInTheirOldOrder) {
    TempStore store;
    auto box = store.open("churn");
    test::run(box->put("big", QString(100000, QChar(u'b'))));  // one frame larger than the buffers
    churn(*box, 30, 4);
    test::run(box->put("big", QString(90000, QChar(u'c'))));
    const BoxMap entries = test::entriesOf(*box);
    // The live keys, ordered by where their frames stood before.
    std::vector<std::pair<std::int64_t, Key>> byOldOffset;
    for (const FramePtr& frame : test::implOf(box).keystore().frames()) {
        byOldOffset.emplace_back(frame->offset(), frame->key());
    }
    std::sort(byOldOffset.begin(), byOldOffset.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    test::run(box->compact());
    EXPECT_EQ(test::implOf(box).keystore().deletedEntries(), 0);
    expectFileMatchesIndex(box);
    std::vector<std::pair<std::int64_t, Key>> byNewOffset;
    for (const FramePtr& frame : test::implOf(box).keystore().frames()) {
        byNewOffset.emplace_back(frame->offset(), frame->key());
    }
    std::sort(byNewOffset.begin(), byNewOffset.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_EQ(byNewOffset.size(), byOldOffset.size());
    for (std::size_t i = 0; i < byNewOffset.size(); ++i) {
        EXPECT_EQ(byNewOffset[i].second, byOldOffset[i].second);
    }
    EXPECT_EQ(test::entriesOf(*box), entries);
    box = store.reopen(box);
    EXPECT_EQ(test::entriesOf(*box), entries);
    EXPECT_EQ(test::implOf(box).keystore().deletedEntries(), 0);
    test::run(box->close());
}

TEST(Compaction, TheDeletedEntryRuleCompactsAfterAWrite) {
    TempStore store;
    auto box = store.open("rule");
    test::putSuperseded(*box, 406, 60);
    const std::int64_t grown = sizeOf(store.boxFile("rule"));
    EXPECT_EQ(test::implOf(box).keystore().deletedEntries(), 60);
    test::run(box->put(60, -60));  // the 61st superseded frame: 61 / 406 > 0.15
    EXPECT_EQ(test::implOf(box).keystore().deletedEntries(), 0);
    EXPECT_LT(sizeOf(store.boxFile("rule")), grown);
    expectFileMatchesIndex(box);
    test::run(box->close());
}

// A compaction that a write triggers and that fails leaves the write
// succeeded (it is in the file) and is logged; the next write that meets the
// rule compacts.
TEST(Compaction, AFailedTriggeredCompactionIsRetriedByTheNextTrigger) {
    TempStore store;
    auto box = store.open("retry");
    test::putSuperseded(*box, 406, 60);
    {
        tunora::test::LogCapture log("larder");
        test::failNextRename(EIO);
        test::run(box->put(60, -60));  // the 61st superseded frame triggers it
        EXPECT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages().value(0).contains(QStringLiteral("Compacting the box \"retry\" failed")))
            << log.messages().value(0).toStdString();
    }
    EXPECT_EQ(box->get(60), Value(-60));
    EXPECT_EQ(test::implOf(box).keystore().deletedEntries(), 61);
    const std::int64_t grown = sizeOf(store.boxFile("retry"));
    test::run(box->put(61, -61));
    EXPECT_EQ(test::implOf(box).keystore().deletedEntries(), 0);
    EXPECT_LT(sizeOf(store.boxFile("retry")), grown);
    expectFileMatchesIndex(box);
    const BoxMap entries = test::entriesOf(*box);
    box = store.reopen(box);
    EXPECT_EQ(test::entriesOf(*box), entries);
    test::run(box->close());
}

TEST(Compaction, WritesStartedDuringACompactionLandAfterIt) {
    TempStore store;
    auto box = store.open("during");
    churn(*box, 20, 2);
    const BoxMap before = test::entriesOf(*box);
    Task<> compaction = box->compact();
    Task<> late = box->put("late", "after");
    // A second request while one is queued completes at once.
    Task<> second = box->compact();
    EXPECT_TRUE(second.isReady());
    test::run(std::move(compaction));
    test::run(std::move(late));
    test::run(std::move(second));
    std::int64_t live = 0;
    for (const auto& [key, value] : before) {
        live += *test::implOf(box).keystore().getFrame(key)->length();
    }
    EXPECT_EQ(test::implOf(box).keystore().getFrame("late")->offset(), live);
    expectFileMatchesIndex(box);
    box = store.reopen(box);
    BoxMap expected = before;
    expected["late"] = "after";
    EXPECT_EQ(test::entriesOf(*box), expected);
    test::run(box->close());
}

// A write started before the compaction runs and failing after it puts back
// the frame it displaced; the compacted file must still hold that frame, at
// its new offset, or the record is lost at the next open.
TEST(Compaction, ARollbackAfterACompactionRestoresAFrameOfTheNewFile) {
    TempStore store;
    auto box = store.open("rollback");
    churn(*box, 20, 3);
    test::run(box->put("kept", "old value"));
    const BoxMap before = test::entriesOf(*box);
    {
        test::FileSizeCap cap;
        cap.set(sizeOf(store.boxFile("rollback")));  // the compacted file fits; the big append does not
        Task<> compaction = box->compact();
        Task<> failing = box->put("kept", QString(200000, QChar(u'n')));
        EXPECT_EQ(test::entriesOf(*box).at("kept"), Value(QString(200000, QChar(u'n'))));
        test::run(std::move(compaction));
        EXPECT_TRUE(test::failureOf(std::move(failing)).contains(QStringLiteral("File too large")));
    }
    EXPECT_EQ(test::entriesOf(*box), before);
    expectFileMatchesIndex(box);
    test::run(box->put(0, "again"));  // the box goes on appending
    box = store.reopen(box);
    BoxMap expected = before;
    expected[0] = "again";
    EXPECT_EQ(test::entriesOf(*box), expected);
    test::run(box->close());
}

// Deletions and puts that are pending around a compaction, whichever side of
// it their appends land on, hold after the box is opened again: no deleted
// record comes back and no record is lost.
TEST(Compaction, WritesPendingAroundACompactionHoldAfterAReopen) {
    struct Row {
        const char* name;
        bool compactFirst;  // the compaction is queued before the writes start
    };
    for (const Row row : {Row{"writes before the compaction", false}, Row{"writes behind the compaction", true}}) {
        TempStore store;
        auto box = store.open("pending");
        churn(*box, 30, 3);
        std::vector<Task<>> writes;
        if (row.compactFirst) {
            writes.push_back(box->compact());
        }
        writes.push_back(box->remove(1));
        writes.push_back(box->put(2, "two"));
        writes.push_back(box->remove(4));
        writes.push_back(box->put(4, "four again"));
        writes.push_back(box->put("new", "record"));
        if (!row.compactFirst) {
            writes.push_back(box->compact());
        }
        for (Task<>& write : writes) {
            test::run(std::move(write));
        }
        const BoxMap expected = test::entriesOf(*box);
        EXPECT_FALSE(expected.contains(1)) << row.name;
        EXPECT_EQ(expected.at(4), Value("four again")) << row.name;
        expectFileMatchesIndex(box, false);
        box = store.reopen(box);
        EXPECT_EQ(test::entriesOf(*box), expected) << row.name;
        test::run(box->close());
    }
}

TEST(Compaction, FlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
    TempStore store;
    auto box = store.open("durable");
    churn(*box, 10, 2);
    const QString boxFile = store.boxFile("durable");
    const QString canonical = QFileInfo(boxFile).canonicalFilePath();
    const QString folder = QFileInfo(canonical).absolutePath();
    std::vector<QString> calls;
    {
        test::SyscallRecorder recorder;
        test::run(box->compact());
        calls = recorder.calls();
    }
    const auto at = [&](const QString& call) { return std::find(calls.begin(), calls.end(), call) - calls.begin(); };
    const auto syncFile = at(QStringLiteral("fsync ") + StorageBackendVm::compactionPathOf(canonical));
    const auto rename = at(QStringLiteral("rename %1 %2").arg(StorageBackendVm::compactionPathOf(boxFile), boxFile));
    const auto syncFolder = at(QStringLiteral("fsync ") + folder);
    ASSERT_LT(syncFolder, qsizetype(calls.size())) << calls.size();
    EXPECT_LT(syncFile, rename);
    EXPECT_LT(rename, syncFolder);
    test::run(box->close());
}

// Failures of a compaction: the box goes on working in every case, on the
// file that holds its frames, and reopens with all its entries. Compaction
// stays on: the next compact() tries again and reports how that went.
TEST(Compaction, AFailedCompactionLeavesAWorkingBox) {
    struct Row {
        const char* name;
        std::function<void(const QString& boxFile)> inject;
        const char* message;
        bool replaced;  // the compacted file took the box file's place
    };
    const Row rows[] = {
        {"box file cut short by another program",
         [](const QString& boxFile) {
             RandomAccessFile file(boxFile, RandomAccessFile::Mode::ReadWrite);
             file.truncate(file.length() / 2);
         },
         "Could not compact box: Unexpected EOF.", false},
        {"rename refused", [](const QString&) { test::failNextRename(EIO); }, "Cannot rename", false},
        {"folder flush refused after the rename", [](const QString&) { test::failNextFolderSync(EIO); },
         "Cannot flush directory", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempStore store;
        auto box = store.open("failing");
        churn(*box, 12, 3);
        const BoxMap before = test::entriesOf(*box);
        row.inject(store.boxFile("failing"));
        const QString failure = test::failureOf(box->compact());
        EXPECT_TRUE(failure.contains(QLatin1String(row.message))) << failure.toStdString();
        EXPECT_FALSE(test::implOf(box).backend().compactionScheduled());
        const bool cutShort = std::string_view(row.message).starts_with("Could not");
        if (cutShort) {
            // The file still lacks what the index expects: the retry fails too, and says so.
            EXPECT_EQ(test::failureOf(box->compact()), QLatin1String(row.message));
        } else {
            expectFileMatchesIndex(box, row.replaced);
        }
        test::run(box->put("after", 1));
        BoxMap expected = before;
        expected["after"] = 1;
        EXPECT_EQ(test::entriesOf(*box), expected);
        if (!cutShort) {
            churn(*box, 12, 1);
            test::run(box->compact());
            EXPECT_EQ(test::implOf(box).keystore().deletedEntries(), 0);
            expectFileMatchesIndex(box);
        }
        const BoxMap last = test::entriesOf(*box);
        ::testing::internal::CaptureStdout();
        box = store.reopen(box);
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(fileExists(store.file("failing.larderc")));
        if (!cutShort) {
            EXPECT_EQ(test::entriesOf(*box), last);
        }
        test::run(box->close());
    }
}

}  // namespace
}  // namespace tunora::larder
