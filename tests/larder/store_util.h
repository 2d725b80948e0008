#pragma once

// Test kit for boxes on real files: a store over a temporary folder, a cap on
// the size of written files (real append failures), the frame layout of a
// box file, and interposed system calls that fail on request.

#include "larder/box/box_base_impl.h"
#include "larder/larder.h"
#include "platform/fs/random_access_file.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace tunora::larder::test {

using tunora::test::run;

// A store object over a temporary folder (removed with the object).
class TempStore {
public:
    TempStore();
    LarderImpl& larder() { return larder_; }
    const QString& folder() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.file(name); }
    QString boxFile(const QString& box) const { return file(box.toLower() + QStringLiteral(".larder")); }

    // Opens the box, running the loop; fails the test on error.
    std::shared_ptr<Box> open(const QString& name);
    // Closes the box and opens it anew from its file.
    std::shared_ptr<Box> reopen(std::shared_ptr<Box>& box);

private:
    tunora::test::TempDir dir_;  // outlives the store's boxes
    LarderImpl larder_;
};

// Puts integer keys 0..entries-1, then supersedes the first `superseded` of
// them: with 100 and 60 the next superseding write triggers a compaction.
void putSuperseded(Box& box, int entries, int superseded);

// The implementation behind a box (keystore, back end).
BoxBaseImpl& implOf(const std::shared_ptr<Box>& box);
// The box's entries.
BoxMap entriesOf(const Box& box);

// Limits the size of the files this process writes (RLIMIT_FSIZE) with
// SIGXFSZ ignored, so a write past the cap fails with EFBIG after writing
// what fits. The previous limit returns when the cap is lifted or dies.
class FileSizeCap {
public:
    FileSizeCap();
    ~FileSizeCap();
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;
    void set(std::int64_t bytes);
    void lift();

private:
    std::uint64_t previous_;
};

// One frame of a file: where it starts and how long it is.
struct FrameSpan {
    std::int64_t offset;
    std::int64_t length;
    friend bool operator==(const FrameSpan&, const FrameSpan&) = default;
};
// The complete frames with a matching CRC, from the first byte on, up to the
// first that is not (read independently of the store's reader).
std::vector<FrameSpan> frameSpans(const QByteArray& bytes);

// The message of the failure that the task ends with ("" when it succeeds).
QString failureOf(Task<> task);

// The task without its result.
template <typename T>
Task<> ignoreResult(Task<T> task) {
    co_await std::move(task);
}

// The message of the failure that opening the box ends with ("" when it opens).
QString openFailure(LarderImpl& larder, const QString& name);

// The file-system calls of this process while a recorder lives, in order:
// "fsync PATH" and "rename FROM TO".
class SyscallRecorder {
public:
    SyscallRecorder();
    ~SyscallRecorder();
    SyscallRecorder(const SyscallRecorder&) = delete;
    SyscallRecorder& operator=(const SyscallRecorder&) = delete;
    std::vector<QString> calls() const;
};

// Makes the next rename(2) of this process fail with the error number.
void failNextRename(int errorNumber);
// Makes the next fsync(2) of a folder fail with the error number.
void failNextFolderSync(int errorNumber);
// Makes the next ftruncate(2) fail with the error number.
void failNextTruncate(int errorNumber);
// Makes the next pread(2) fail with the error number.
void failNextRead(int errorNumber);

// The files beside the box file that hold damaged tails cut from it, by name.
QStringList damagedTailsOf(const QString& boxFile);
// Deletes them.
void removeDamagedTails(const QString& boxFile);

}  // namespace tunora::larder::test
