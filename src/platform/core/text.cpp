#include "platform/core/text.h"

#include <QStringDecoder>

namespace tunora {

QString textFromValidUtf8(QByteArrayView utf8) {
    if (utf8.size() >= 3 && utf8.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return QString(decoder.decode(utf8));
    }
    return QString::fromUtf8(utf8);
}

}  // namespace tunora
