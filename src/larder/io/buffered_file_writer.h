#pragma once

// BufferedFileWriter: collects bytes and writes them to a file in batches of
// at least 64000 bytes (plus one final batch at flush()), from the file's
// first byte on, with positioned writes. Each addition is copied.
//
// Error contract: the file's FileSystemError reaches the caller of the write
// or flush that wrote; the bytes of a failed batch are dropped.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace tunora {
class RandomAccessFile;
}

namespace tunora::larder {

class BufferedFileWriter {
public:
    static constexpr qsizetype kThreshold = 64000;

    // The file must outlive the writer.
    explicit BufferedFileWriter(RandomAccessFile& file);

    // Adds a copy of the bytes; writes all collected bytes once 64000 or more
    // are collected.
    void write(QByteArrayView bytes);
    // Writes all collected bytes in one write; nothing to do when none are.
    void flush();
    // Bytes handed to the file so far.
    std::int64_t written() const { return written_; }

private:
    RandomAccessFile& file_;
    QByteArray collected_;
    std::int64_t written_ = 0;
};

}  // namespace tunora::larder
