#pragma once

// A body for the loopback servers of the benchmarks: pieces of one shared
// block, so the server costs no copies and no memory per byte.

#include "platform/http/http_server.h"

#include <QByteArray>

#include <algorithm>
#include <memory>

namespace tunora::bench {

inline ByteSource blockSource(const QByteArray& block, qint64 start, qint64 end) {
    auto next = std::make_shared<qint64>(start);
    return [block, next, end]() -> QCoro::Task<std::optional<QByteArray>> {
        const qint64 n = std::min<qint64>(block.size(), end - *next);
        if (n <= 0) {
            co_return std::nullopt;
        }
        *next += n;
        co_return n == block.size() ? block : block.left(qsizetype(n));
    };
}

}  // namespace tunora::bench
