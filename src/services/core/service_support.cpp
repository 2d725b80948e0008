/*
 * Reads stored settings without throwing on a value of the wrong kind, copies records one level
 * deep and tests the hosts of links.
 */
#include "services/core/service_support.h"

#include "devuduv/helpers/helpers.h"
#include "larder/larder.h"
#include "tunora/build_config.h"

#include <QDateTime>
#include <QUrl>

namespace tunora::services {

using namespace Qt::Literals::StringLiterals;

std::int64_t systemMillis() { return QDateTime::currentMSecsSinceEpoch(); }

bool boolSetting(const larder::Box& box, const QString& key, bool fallback) {
    const Value value = box.get(key);
    return value.isBool() ? value.toBool() : fallback;
}

std::optional<qsizetype> positionSetting(const larder::Box& box, const QString& key,
                                         qsizetype size) {
    const std::optional<std::int64_t> position = box.get(key).integerOrNone();
    // A size of 0 leaves no valid position; with size 3, only 0, 1 and 2 pass.
    if (!position || *position < 0 || *position >= size) {
        return std::nullopt;
    }
    return qsizetype(*position);
}

Map copyOf(const Map& map) {
    // Two entries more than the source needs, so that a caller can add a couple of keys before the
    // body has to grow.
    Map copy = Map::withCapacity(map.size() + 2);
    devuduv::mergeInto(copy, map);
    return copy;
}

LinkDomains LinkDomains::fromBuild() {
    QString host = QUrl(QString::fromUtf8(build::kVideoOrigin)).host();
    if (host.startsWith(u"www."_s)) {
        host.remove(0, 4);
    }
    return {host, QString::fromUtf8(build::kVideoShortHost)};
}

bool LinkDomains::accepts(const QString& host) const {
    // An empty domain is left out because contains() finds an empty text in any host, so every
    // link would be accepted.
    const auto has = [&host](const QString& domain) {
        return !domain.isEmpty() && host.contains(domain, Qt::CaseInsensitive);
    };
    return has(mainDomain) || has(shortDomain);
}

}  // namespace tunora::services
