#pragma once

// FrameIoHelper: reads a whole box file into memory and walks its frames into
// a keystore. Reading is synchronous: a box file is read once,
// whole, when the box opens.

#include "larder/binary/frame_helper.h"

#include <QByteArray>
#include <QString>

namespace tunora {
class RandomAccessFile;
}

namespace tunora::larder {

class FrameIoHelper : public FrameHelper {
public:
    // The file's bytes; LarderError when it cannot be read.
    static QByteArray readFile(const QString& path);
    // framesFromBytes of the file's bytes.
    static std::int64_t framesFromFile(const QString& path, Keystore& keystore, const TypeRegistry& registry,
                                       QString* undecodable = nullptr);
    // framesFromBytes of the whole open file (FileSystemError when it cannot
    // be read).
    static std::int64_t framesFromFile(const RandomAccessFile& file, Keystore& keystore, const TypeRegistry& registry,
                                       QString* undecodable = nullptr);
};

}  // namespace tunora::larder
