#include "larder/io/buffered_file_writer.h"

#include "platform/fs/random_access_file.h"

namespace tunora::larder {

BufferedFileWriter::BufferedFileWriter(RandomAccessFile& file) : file_(file) { collected_.reserve(2 * kThreshold); }

void BufferedFileWriter::write(QByteArrayView bytes) {
    collected_.append(bytes);
    if (collected_.size() >= kThreshold) {
        flush();
    }
}

void BufferedFileWriter::flush() {
    if (collected_.isEmpty()) {
        return;
    }
    // The batch leaves the collection whether or not its write succeeds; the
    // allocation stays for the next batch.
    struct Drop {
        QByteArray& bytes;
        ~Drop() { bytes.resize(0); }
    } drop{collected_};
    file_.writeAt(written_, collected_);
    written_ += collected_.size();
}

}  // namespace tunora::larder
