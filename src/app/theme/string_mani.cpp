/*
 * Walks the UTF-16 text once, keeping surrogate pairs together, so "ab" comes back as four code
 * units, a break after each letter.
 */
#include "app/theme/string_mani.h"

namespace tunora::app {

QString breakWord(QStringView text) {
    QString out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out.append(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.append(text[++i]);
        }
        out.append(QChar(0x200B));
    }
    return out;
}

}  // namespace tunora::app
