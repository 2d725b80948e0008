#include "youtube_unspool/extensions/log_text.h"

#include <QRegularExpression>

namespace tunora::unspool {

QString withoutQueries(const QString& text) {
    // An address ends at white space, a quote or an angle bracket, the
    // characters that delimit it in messages, HTML and playlist attributes.
    static const QRegularExpression addressExp(
        QStringLiteral(R"((https?://[^\s?#"'<>]*)[?#][^\s"'<>]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(addressExp, QStringLiteral("\\1"));
    return out;
}

}  // namespace tunora::unspool
