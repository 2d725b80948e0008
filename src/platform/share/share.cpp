/*
 * Builds shareFileTo() on shareFile(): the offered name becomes the place only on kShareSuccess.
 */
#include "platform/share/share.h"

namespace tunora {

Task<SharedFile> ShareInterface::shareFileTo(QByteArray bytes, QString fileName) {
    const QString result = co_await shareFile(std::move(bytes), fileName);
    co_return SharedFile{result, result == kShareSuccess ? fileName : QString()};
}

}  // namespace tunora
