/*
 * Gives the larder tests temporary stores, helpers that run tasks and turn their exceptions into
 * text, and ways to make real file operations fail. The C functions at the end replace the
 * library's within the test program: each first takes an error number armed by the matching
 * failNext function, and otherwise forwards to the real call. An armed error is used up by one
 * call, so it has to be set just before the operation under test. While a SyscallRecorder lives,
 * renames and syncs are also listed through a shared pointer.
 */
#include "store_util.h"

#include "larder/crypto/crc32.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <csignal>

namespace tunora::larder::test {

TempStore::TempStore() { larder_.init(dir_.path()); }

// The failure is recorded with the box's name, then rethrown because there is no box to return.
std::shared_ptr<Box> TempStore::open(const QString& name) {
    try {
        return run(larder_.openBox(name));
    } catch (const std::exception& e) {
        ADD_FAILURE() << "opening " << name.toStdString() << " failed: " << e.what();
        throw;
    }
}

// The name is copied first, because the caller's own pointer is cleared before the file is opened
// again.
std::shared_ptr<Box> TempStore::reopen(std::shared_ptr<Box>& box) {
    const QString name = box->name();
    run(box->close());
    box.reset();
    return open(name);
}

// With 5 entries and 2 superseded, one putAll writes keys 0 to 4, then two separate puts replace
// key 0 with 0 and key 1 with -1. A superseded count above entries would add new keys instead of
// replacing old ones.
void putSuperseded(Box& box, int entries, int superseded) {
    BoxEntries all;
    for (int k = 0; k < entries; ++k) {
        all.emplace_back(k, k);
    }
    run(box.putAll(std::move(all)));
    for (int k = 0; k < superseded; ++k) {
        run(box.put(k, -k));
    }
}

// The cast is to a reference, so a box of another type throws std::bad_cast instead of giving
// null.
BoxBaseImpl& implOf(const std::shared_ptr<Box>& box) { return dynamic_cast<BoxBaseImpl&>(*box); }

BoxMap entriesOf(const Box& box) { return box.toMap(); }

FileSizeCap::FileSizeCap() {
    rlimit current{};
    getrlimit(RLIMIT_FSIZE, &current);
    previous_ = current.rlim_cur;
    // By default this signal ends the process; when it is ignored, a write past the limit fails
    // with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
}

FileSizeCap::~FileSizeCap() { lift(); }

void FileSizeCap::set(std::int64_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit changes, since an unprivileged process could not raise the hard one
    // again. The cap holds for every file the process writes.
    limit.rlim_cur = rlim_t(bytes);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

void FileSizeCap::lift() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Restores the saved value and not the last one set, so lifting twice, as the destructor may,
    // does no harm.
    limit.rlim_cur = previous_;
    setrlimit(RLIMIT_FSIZE, &limit);
}

std::vector<FrameSpan> frameSpans(const QByteArray& bytes) {
    std::vector<FrameSpan> spans;
    std::int64_t at = 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    auto le32 = [data](std::int64_t p) {
        return std::uint32_t(data[p]) | std::uint32_t(data[p + 1]) << 8 | std::uint32_t(data[p + 2]) << 16 |
               std::uint32_t(data[p + 3]) << 24;
    };
    // A frame's length counts the whole frame, with its own four bytes and the four of the
    // checksum. For length 20 at offset 0, the checksum covers bytes 0 to 15 and is stored in 16
    // to 19, and the next frame starts at 20. The walk ends at the first frame that does not fit
    // or match.
    while (at + 4 <= bytes.size()) {
        const std::int64_t length = le32(at);
        if (length < 8 || at + length > bytes.size() ||
            Crc32::compute(bytes, qsizetype(at), qsizetype(length - 4)) != le32(at + length - 4)) {
            break;
        }
        spans.push_back({at, length});
        at += length;
    }
    return spans;
}

// An empty result means that the task succeeded.
QString failureOf(Task<> task) {
    try {
        run(std::move(task));
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

namespace {
Task<> openOnly(LarderImpl& larder, QString name) { co_await larder.openBox(std::move(name)); }
}  // namespace

QString openFailure(LarderImpl& larder, const QString& name) { return failureOf(openOnly(larder, name)); }

namespace {
// Zero means that nothing is armed. The exchange(0) in the calls below reads and clears in one
// step, so a single call gets the error.
std::atomic<int> renameFailure{0};
std::atomic<int> folderSyncFailure{0};
std::atomic<int> truncateFailure{0};
std::atomic<int> readFailure{0};
// Null while no recorder lives. There is one pointer for all, so only one recorder may exist at a
// time.
std::vector<QString>* recorded = nullptr;

// On Linux this entry is a link to the file that the descriptor has open.
QString pathOfFd(int fd) { return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd)); }
}  // namespace

SyscallRecorder::SyscallRecorder() { recorded = new std::vector<QString>(); }
SyscallRecorder::~SyscallRecorder() {
    delete recorded;
    recorded = nullptr;
}
std::vector<QString> SyscallRecorder::calls() const { return *recorded; }

void failNextRename(int errorNumber) { renameFailure = errorNumber; }
void failNextFolderSync(int errorNumber) { folderSyncFailure = errorNumber; }
void failNextTruncate(int errorNumber) { truncateFailure = errorNumber; }
void failNextRead(int errorNumber) { readFailure = errorNumber; }

QStringList damagedTailsOf(const QString& boxFile) {
    const QFileInfo box(boxFile);
    // For songs.larder the pattern is songs.damaged-tail-*, and the matches come sorted by name.
    const QString pattern = box.completeBaseName() + QStringLiteral(".damaged-tail-*");
    QStringList paths;
    for (const QString& name : QDir(box.absolutePath()).entryList({pattern}, QDir::Files, QDir::Name)) {
        paths << box.absoluteDir().filePath(name);
    }
    return paths;
}

void removeDamagedTails(const QString& boxFile) {
    for (const QString& path : damagedTailsOf(boxFile)) {
        QFile::remove(path);
    }
}

}  // namespace tunora::larder::test

// Interposed over the C library's: the test executable's definitions take
// precedence, so the store's real code meets a real failing system call.
extern "C" int rename(const char* from, const char* to) {
    // Noted before the armed error is looked at, so a rename that is made to fail is listed too.
    if (auto* calls = tunora::larder::test::recorded) {
        calls->push_back(QStringLiteral("rename %1 %2").arg(QFile::decodeName(from), QFile::decodeName(to)));
    }
    if (const int error = tunora::larder::test::renameFailure.exchange(0)) {
        errno = error;
        return -1;
    }
    using Rename = int (*)(const char*, const char*);
    // RTLD_NEXT finds the definition after this one; calling rename by name would come straight
    // back here.
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

extern "C" int fsync(int fd) {
    if (auto* calls = tunora::larder::test::recorded) {
        calls->push_back(QStringLiteral("fsync ") + tunora::larder::test::pathOfFd(fd));
    }
    struct stat st {};
    // The kind of descriptor is tested first, so syncing an ordinary file leaves the error armed
    // for the next folder.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        if (const int error = tunora::larder::test::folderSyncFailure.exchange(0)) {
            errno = error;
            return -1;
        }
    }
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    // The descriptor is not looked at: whichever pread comes first in the process takes the error.
    if (const int error = tunora::larder::test::readFailure.exchange(0)) {
        errno = error;
        return -1;
    }
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    static const auto real = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread"));
    return real(fd, buffer, count, offset);
}

extern "C" int ftruncate(int fd, off_t length) {
    // With an error armed the real call is not made, so the file keeps its length.
    if (const int error = tunora::larder::test::truncateFailure.exchange(0)) {
        errno = error;
        return -1;
    }
    using Ftruncate = int (*)(int, off_t);
    static const auto real = reinterpret_cast<Ftruncate>(dlsym(RTLD_NEXT, "ftruncate"));
    return real(fd, length);
}
