/*
 * Reads, writes, locks and flushes files through POSIX calls, with a few helpers for paths and
 * folders. A RandomAccessFile owns one descriptor, with fd_ at -1 when it has none, and each read
 * or write names its own offset, so no file position is shared between calls. Calls cut short by a
 * signal are repeated, partial transfers are continued, and most failures become a FileSystemError
 * that carries errno.
 */
#include "platform/fs/random_access_file.h"

#include "platform/core/log.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tunora {

namespace {

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

// Repeats the call while a signal interrupts it. After a failure errno is still that of the last
// attempt, so callers can read it right away.
template <typename F>
auto retryOnInterrupt(F&& call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// The most one system call writes. The kernel takes a file's new pages far
// more slowly in one call of many megabytes than in calls of one: 10 MB
// written in one call took over ten times as long as in ten.
constexpr std::size_t kMostBytesPerCall = std::size_t(1) << 20;

}  // namespace

// The base is built before the members, so the message has used path by the time it is moved into
// path_.
FileSystemError::FileSystemError(QString operation, QString path, int errorNumber)
    : Error(QStringLiteral("%1 failed, path = '%2' (OS Error: %3, errno = %4)")
                .arg(operation, path, QString::fromLocal8Bit(std::strerror(errorNumber)))
                .arg(errorNumber)),
      path_(std::move(path)),
      errorNumber_(errorNumber) {}

RandomAccessFile::RandomAccessFile(const QString& path, Mode mode) : path_(path) {
    // O_CLOEXEC keeps the descriptor from leaking into programs this process starts.
    int flags = O_CLOEXEC;
    switch (mode) {
        case Mode::Read: flags |= O_RDONLY; break;
        case Mode::ReadWrite: flags |= O_RDWR | O_CREAT; break;
        case Mode::ReadWriteTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    const QByteArray native = nativePath(path);
    // The mode 0644 matters only when the file is created, and the process's umask may narrow it.
    fd_ = retryOnInterrupt([&] { return ::open(native.constData(), flags, 0644); });
    if (fd_ < 0) {
        throw FileSystemError(QStringLiteral("Cannot open file"), path, errno);
    }
}

// The source is left with -1, so only one object ever closes the descriptor.
RandomAccessFile::RandomAccessFile(RandomAccessFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

RandomAccessFile& RandomAccessFile::operator=(RandomAccessFile&& other) noexcept {
    // Without this check a move onto itself would close the descriptor it is meant to keep.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

// A destructor must not throw, so a failed close is only logged; call close() to learn of it.
RandomAccessFile::~RandomAccessFile() {
    if (fd_ >= 0 && ::close(fd_) != 0) {
        static const Logger log("platform.fs");
        log.warning(QStringLiteral("Closing %1 failed: %2")
                        .arg(path_, QString::fromLocal8Bit(std::strerror(errno))));
    }
}

std::int64_t RandomAccessFile::length() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        throw FileSystemError(QStringLiteral("Cannot read the length of file"), path_, errno);
    }
    return std::int64_t(st.st_size);
}

// Gives fewer than count bytes only at the end of the file: of 100 bytes, a read of 50 at offset
// 90 gets 10, then 0, and returns 10.
std::int64_t RandomAccessFile::readAt(std::int64_t offset, char* buffer, std::int64_t count) const {
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = retryOnInterrupt([&] {
            return ::pread(fd_, buffer + done, std::size_t(count - done), off_t(offset + done));
        });
        if (n < 0) {
            throw FileSystemError(QStringLiteral("Cannot read file"), path_, errno);
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return done;
}

QByteArray RandomAccessFile::readAt(std::int64_t offset, std::int64_t count) const {
    // Never allocate beyond what the file holds, whatever `count` says.
    const std::int64_t available = std::max<std::int64_t>(0, length() - offset);
    QByteArray out(qsizetype(std::min(count, available)), Qt::Uninitialized);
    // The file may have shrunk since length() was asked; cutting to what was read drops the
    // uninitialized rest.
    out.truncate(qsizetype(readAt(offset, out.data(), out.size())));
    return out;
}

void RandomAccessFile::writeAt(std::int64_t offset, QByteArrayView bytes) {
    std::int64_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = retryOnInterrupt([&] {
            return ::pwrite(fd_, bytes.data() + done,
                            std::min(std::size_t(bytes.size() - done), kMostBytesPerCall),
                            off_t(offset + done));
        });
        if (n < 0) {
            throw FileSystemError(QStringLiteral("Cannot write to file"), path_, errno);
        }
        done += n;
    }
}

// Writes the pieces one after another from offset as if they were joined, without copying their
// bytes together. The vectors list is the record of what remains: `first` is the piece to go on
// with, and its entry shrinks as parts of it are written.
void RandomAccessFile::writeAt(std::int64_t offset, std::span<const QByteArrayView> pieces) {
    std::vector<iovec> vectors;
    vectors.reserve(pieces.size());
    for (QByteArrayView piece : pieces) {
        if (!piece.isEmpty()) {
            // iovec has no const form; pwritev only reads from the memory.
            vectors.push_back({const_cast<char*>(piece.data()), std::size_t(piece.size())});
        }
    }
    std::vector<iovec> call;
    call.reserve(std::min<std::size_t>(vectors.size(), IOV_MAX));
    std::size_t first = 0;
    while (first < vectors.size()) {
        // The pieces from `first` that fit one call, the last one cut to fit.
        call.clear();
        std::size_t bytes = 0;
        for (std::size_t i = first;
             i < vectors.size() && call.size() < IOV_MAX && bytes < kMostBytesPerCall; ++i) {
            iovec v = vectors[i];
            // Pieces of 700 and 500 KiB fill a first call with 700 and 324 KiB. The cut is made on
            // the copy v, so vectors still knows the whole piece.
            v.iov_len = std::min(v.iov_len, kMostBytesPerCall - bytes);
            call.push_back(v);
            bytes += v.iov_len;
        }
        const ssize_t n = retryOnInterrupt(
            [&] { return ::pwritev(fd_, call.data(), int(call.size()), off_t(offset)); });
        if (n < 0) {
            throw FileSystemError(QStringLiteral("Cannot write to file"), path_, errno);
        }
        offset += n;
        // Past the pieces written whole; a piece written in part goes on
        // from where the write stopped.
        for (std::size_t done = std::size_t(n); done > 0;) {
            // If that call wrote all 1024 KiB, the first piece is passed and the second moves on
            // by 324 KiB, with 176 KiB left for the next call.
            iovec& v = vectors[first];
            if (done < v.iov_len) {
                v.iov_base = static_cast<char*>(v.iov_base) + done;
                v.iov_len -= done;
                break;
            }
            done -= v.iov_len;
            ++first;
        }
    }
}

// A length beyond the current end makes the file longer, and the added part reads as zeros.
void RandomAccessFile::truncate(std::int64_t length) {
    if (retryOnInterrupt([&] { return ::ftruncate(fd_, off_t(length)); }) != 0) {
        throw FileSystemError(QStringLiteral("Cannot truncate file"), path_, errno);
    }
}

void RandomAccessFile::sync() {
    if (retryOnInterrupt([&] { return ::fsync(fd_); }) != 0) {
        throw FileSystemError(QStringLiteral("Cannot flush file"), path_, errno);
    }
}

// Only a hint to begin writing dirty pages out, so its result is ignored. It promises nothing
// about durability; that takes sync().
void RandomAccessFile::startWriteBack(std::int64_t offset, std::int64_t count) {
#if defined(__linux__)
    (void)::sync_file_range(fd_, off_t(offset), off_t(count), SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)count;
#endif
}

bool RandomAccessFile::tryLockExclusive() {
    // flock locks belong to the open file description, so a second open of the
    // same file in this process is refused too, as another process would be.
    if (retryOnInterrupt([&] { return ::flock(fd_, LOCK_EX | LOCK_NB); }) == 0) {
        return true;
    }
    // Another holder is an expected answer and gives false; other errors throw.
    if (errno == EWOULDBLOCK) {
        return false;
    }
    throw FileSystemError(QStringLiteral("Cannot lock file"), path_, errno);
}

void RandomAccessFile::close() {
    if (fd_ < 0) {
        return;
    }
    // fd_ is cleared before the close, so neither a second close() nor the destructor touches the
    // number again, even when this throws.
    const int fd = std::exchange(fd_, -1);
    // On Linux the descriptor is released even when close reports EINTR. Trying again could close
    // a file another thread has just opened under the same number.
    if (::close(fd) != 0 && errno != EINTR) {
        throw FileSystemError(QStringLiteral("Cannot close file"), path_, errno);
    }
}

// Follows symbolic links. A folder gives false, and so does a path that cannot be examined.
bool fileExists(const QString& path) {
    struct stat st {};
    return ::stat(nativePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void createFolders(const QString& path) {
    if (!QDir().mkpath(path)) {
        // mkpath tells only whether it worked, so errno is used where it is set and EACCES stands
        // in where it is zero.
        throw FileSystemError(QStringLiteral("Creation of directory"), path,
                              errno ? errno : EACCES);
    }
}

// An existing file at `to` is replaced in one step. Both paths must be on the same file system,
// else rename fails and this throws.
void renameFile(const QString& from, const QString& to) {
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0) {
        throw FileSystemError(QStringLiteral("Cannot rename file to '%1'").arg(to), from, errno);
    }
}

// A file that is already gone counts as deleted.
void deleteFile(const QString& path) {
    if (::unlink(nativePath(path).constData()) != 0 && errno != ENOENT) {
        throw FileSystemError(QStringLiteral("Cannot delete file"), path, errno);
    }
}

// Flushes the folder's entries: after a file is created or renamed, syncing the file alone need
// not make its name survive a power loss.
void syncFolder(const QString& path) {
    const int fd = retryOnInterrupt(
        [&] { return ::open(nativePath(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        throw FileSystemError(QStringLiteral("Cannot open directory"), path, errno);
    }
    const int rc = retryOnInterrupt([&] { return ::fsync(fd); });
    // Saved now because the close below may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (rc != 0) {
        throw FileSystemError(QStringLiteral("Cannot flush directory"), path, err);
    }
}

}  // namespace tunora
