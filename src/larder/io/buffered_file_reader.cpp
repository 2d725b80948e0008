/*
 * Serves sequential reads out of one buffer, which loadBytes refills from the file and viewBytes
 * and skip consume. Call loadBytes before viewBytes, because viewBytes hands out only what is
 * already buffered.
 */
#include "larder/io/buffered_file_reader.h"

#include "platform/fs/random_access_file.h"

#include <cstring>

namespace tunora::larder {

BufferedFileReader::BufferedFileReader(const RandomAccessFile& file, std::int64_t bufferSize)
    : file_(file), buffer_(std::size_t(bufferSize)) {}

std::int64_t BufferedFileReader::loadBytes(std::int64_t n) {
    const std::int64_t unread = remaining();
    if (unread >= n) {
        return unread;
    }
    if (std::int64_t(buffer_.size()) < n) {
        std::vector<char> larger(static_cast<std::size_t>(n));
        // The unread bytes must be copied before the old buffer is replaced.
        std::memcpy(larger.data(), buffer_.data() + bufferOffset_, std::size_t(unread));
        buffer_ = std::move(larger);
    } else {
        // Source and target can overlap, which memcpy does not allow.
        std::memmove(buffer_.data(), buffer_.data() + bufferOffset_, std::size_t(unread));
    }
    bufferOffset_ = 0;
    // Fills all the free space, not just up to n: with 10 unread of 64000, loadBytes(100) asks for
    // 63990 bytes.
    const std::int64_t read = file_.readAt(fileOffset_, buffer_.data() + unread, std::int64_t(buffer_.size()) - unread);
    bufferSize_ = unread + read;
    fileOffset_ += read;
    return bufferSize_;
}

QByteArrayView BufferedFileReader::viewBytes(std::int64_t n) {
    if (n < 0 || n > remaining()) {
        throw ProgramError(QStringLiteral("BufferedFileReader: %1 bytes asked, %2 buffered").arg(n).arg(remaining()));
    }
    const char* start = buffer_.data() + bufferOffset_;
    bufferOffset_ += n;
    return QByteArrayView(start, qsizetype(n));
}

void BufferedFileReader::skip(std::int64_t n) {
    if (n < 0) {
        throw ProgramError(QStringLiteral("BufferedFileReader: cannot skip backwards"));
    }
    if (n <= remaining()) {
        bufferOffset_ += n;
        return;
    }
    // Past the buffer: drop it and move on in the file without reading.
    fileOffset_ += n - remaining();
    // With 10 unread, skip(50) moves fileOffset_ by 40.
    bufferOffset_ = bufferSize_ = 0;
}

}  // namespace tunora::larder
