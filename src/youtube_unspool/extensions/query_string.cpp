/*
 * Finds one parameter by decoding each pair's key and comparing it with the name, case included.
 * The scan runs to the end so that a later pair replaces an earlier one.
 */
#include "youtube_unspool/extensions/query_string.h"

#include <QUrl>

namespace tunora::unspool {

namespace {

QString decodeComponent(QStringView component) {
    QByteArray bytes = component.toUtf8();
    // Must precede percent decoding, or a "+" that came from "%2B" would become a blank.
    bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

}  // namespace

std::optional<QString> queryParameter(const QString& query, const QString& name) {
    std::optional<QString> found;
    for (QStringView pair : QStringView(query).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QStringView key = equals < 0 ? pair : pair.first(equals);
        if (decodeComponent(key) == name) {
            found = equals < 0 ? QString() : decodeComponent(pair.sliced(equals + 1));
        }
    }
    return found;
}

}  // namespace tunora::unspool
