#pragma once

// Files for storage engines: positioned reads and writes (never append mode),
// truncation, an exclusive whole-file lock taken without waiting, flushing to
// stable storage, and rename over an existing file.
//
// Error contract: every operation that fails throws FileSystemError with the
// path, the operation and the system's reason; nothing fails silently.

#include "platform/core/error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <span>

namespace tunora {

class FileSystemError : public Error {
  public:
    FileSystemError(QString operation, QString path, int errorNumber);
    QString toString() const override {
        return QStringLiteral("FileSystemException: ") + message();
    }
    int errorNumber() const { return errorNumber_; }
    const QString& path() const { return path_; }

  private:
    QString path_;
    int errorNumber_;
};

class RandomAccessFile {
  public:
    enum class Mode {
        Read,               // existing file, read only
        ReadWrite,          // created when missing, never truncated
        ReadWriteTruncate,  // created when missing, emptied when present
    };

    RandomAccessFile() = default;
    RandomAccessFile(const QString& path, Mode mode);
    RandomAccessFile(RandomAccessFile&& other) noexcept;
    RandomAccessFile& operator=(RandomAccessFile&& other) noexcept;
    RandomAccessFile(const RandomAccessFile&) = delete;
    RandomAccessFile& operator=(const RandomAccessFile&) = delete;
    // Closes the file; a failure to close is logged, not thrown.
    ~RandomAccessFile();

    bool isOpen() const { return fd_ >= 0; }
    const QString& path() const { return path_; }

    std::int64_t length() const;
    // Reads up to `count` bytes at `offset`; fewer only at the end of the file.
    QByteArray readAt(std::int64_t offset, std::int64_t count) const;
    // Reads into `buffer`; returns the number of bytes read (0 at the end).
    std::int64_t readAt(std::int64_t offset, char* buffer, std::int64_t count) const;
    // Writes all of `bytes` at `offset`, or throws.
    void writeAt(std::int64_t offset, QByteArrayView bytes);
    // Writes the pieces one after another from `offset` with gathering
    // writes (each of up to IOV_MAX pieces and a megabyte), or throws.
    void writeAt(std::int64_t offset, std::span<const QByteArrayView> pieces);
    void truncate(std::int64_t length);
    // Flushes the file's data to stable storage.
    void sync();
    // Asks the system to start writing the range's dirty pages out now,
    // without waiting for them, so that a later sync() has less left to
    // wait for. Only a hint: it promises nothing about the data, and its
    // failures are not reported (sync() reports the write's).
    void startWriteBack(std::int64_t offset, std::int64_t count);

    // Takes an exclusive lock on the whole file without waiting; false when
    // another process (or another open file of this one) holds it.
    bool tryLockExclusive();
    void close();

  private:
    QString path_;
    int fd_ = -1;
};

bool fileExists(const QString& path);
// Creates the folder with every missing parent.
void createFolders(const QString& path);
// Replaces `to` with `from` in one step where the system allows it.
void renameFile(const QString& from, const QString& to);
// Deletes the file; a missing file is not an error.
void deleteFile(const QString& path);
// Flushes a folder's entries (a rename or a new file in it) to stable storage.
void syncFolder(const QString& path);

}  // namespace tunora
