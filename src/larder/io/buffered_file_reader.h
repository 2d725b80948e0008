#pragma once

// BufferedFileReader: a forward reader over a file that hands out views of
// its buffer instead of copies. It reads 64000 bytes at a time, or more when
// a single request needs more (the buffer is then replaced by one of exactly
// that size).
//
//   buffer: [ consumed | unread (remaining) | free ]
//           0          bufferOffset         bufferSize
//   offset() = fileOffset - remaining(): the file position of the next
//   unread byte.

#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace tunora {
class RandomAccessFile;
}

namespace tunora::larder {

class BufferedFileReader {
public:
    static constexpr std::int64_t kDefaultBufferSize = 64000;

    // Reads the file from its first byte; the file must outlive the reader.
    explicit BufferedFileReader(const RandomAccessFile& file, std::int64_t bufferSize = kDefaultBufferSize);

    std::int64_t remaining() const { return bufferSize_ - bufferOffset_; }
    std::int64_t offset() const { return fileOffset_ - remaining(); }

    // Makes at least n unread bytes available if the file has them; gives the
    // number of unread bytes now buffered (fewer than n only at the end of
    // the file). FileSystemError when the file cannot be read.
    std::int64_t loadBytes(std::int64_t n);
    // The next n unread bytes, which count as read; valid until the next
    // loadBytes. ProgramError when fewer are buffered.
    QByteArrayView viewBytes(std::int64_t n);
    // Moves n bytes on; bytes past the buffer are skipped in the file without
    // being read (a skip past the end shows at the next loadBytes).
    void skip(std::int64_t n);

private:
    const RandomAccessFile& file_;
    std::vector<char> buffer_;
    std::int64_t bufferSize_ = 0;
    std::int64_t bufferOffset_ = 0;
    std::int64_t fileOffset_ = 0;
};

}  // namespace tunora::larder
