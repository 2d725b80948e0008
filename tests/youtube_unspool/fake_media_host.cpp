/*
 * Answers GET requests with slices of one in-memory source, shaped by the plan that each request
 * draws. The constructor registers a single prefix route whose handler starts the coroutine
 * answer(). That takes the front of the script, or the fallback once the script is used up,
 * settles range and status, then writes the body in pieces. Tests set the plans before the
 * requests come and read producedUpTo_ afterwards to see how far the answers got.
 */
#include "fake_media_host.h"

#include "platform/http/byte_range.h"
#include "youtube_unspool/extensions/query_string.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <variant>

namespace tunora::unspool::test {

namespace {

constexpr qint64 kPiece = 64 * 1024;

// "from-to" of the query parameter, clipped to the body; nullopt when it is not that.
std::optional<ByteRange> queryRange(const QString& value, qint64 total) {
    // Without a dash, left(-1) and mid(0) both give the whole text, so "5" would parse as 5 to 5;
    // the dash < 0 test below rejects it. A leading minus is itself taken for the dash and leaves
    // an empty, unparsable start.
    const qsizetype dash = value.indexOf(QLatin1Char('-'));
    bool okFrom = false;
    bool okTo = false;
    const qint64 from = value.left(dash).toLongLong(&okFrom);
    const qint64 to = value.mid(dash + 1).toLongLong(&okTo);
    if (dash < 0 || !okFrom || !okTo || from > to || from >= total) {
        return std::nullopt;
    }
    // The parameter's end is inclusive, ByteRange's is exclusive: of 1000 bytes, "0-99" gives {0,
    // 100} and "900-2000" gives {900, 1000}.
    return ByteRange{from, std::min(to + 1, total)};
}

}  // namespace

FakeMediaHost::FakeMediaHost(QByteArray source) : source_(std::move(source)) {
    tunora::test::FakeRoute route;
    // The handler keeps a raw pointer to this host, so the object must stay in place while the
    // server can call it.
    route.handler = [this](const HttpServerRequest& request, HttpResponder& responder) {
        return answer(this, request, responder);
    };
    server_.onPrefix("GET", QStringLiteral("/"), std::move(route));
}

void FakeMediaHost::script(std::vector<MediaAnswer> answers) {
    // Replaces whatever an earlier script has left instead of adding to it.
    script_.assign(answers.begin(), answers.end());
}

QUrl FakeMediaHost::url(const QString& query, const QString& path) const {
    return server_.url(path + QLatin1Char('?') + query);
}

QCoro::Task<> FakeMediaHost::answer(FakeMediaHost* host, const HttpServerRequest& request,
                                    HttpResponder& responder) {
    // A copy, because pop_front() destroys the element while the coroutine still needs the plan
    // after its suspensions.
    MediaAnswer plan = host->fallback_;
    if (!host->script_.empty()) {
        plan = host->script_.front();
        host->script_.pop_front();
    }
    if (plan.status != 200 && plan.status != 206) {
        HttpHeaders headers{{"Content-Type", "text/plain"}};
        const QByteArray page = plan.empty ? QByteArray() : QByteArrayLiteral("refused\n");
        co_await responder.send(plan.status, std::move(headers), page);
        co_return;
    }

    const qint64 total = host->source_.size();
    ByteRange range{0, total};
    int status = 200;
    // The header wins over the query parameter. A header that selects no range, or a malformed
    // parameter, leaves the whole body with status 200.
    if (!plan.ignoreRange) {
        const QByteArray header = request.headers.value("Range");
        const std::optional<QString> inQuery =
            queryParameter(QString::fromLatin1(request.rawQuery), QStringLiteral("range"));
        if (!header.isEmpty()) {
            const RangeSelection selection = parseByteRange(header, total);
            if (const auto* selected = std::get_if<ByteRange>(&selection)) {
                range = *selected;
                status = 206;
            }
        } else if (inQuery) {
            range = queryRange(*inQuery, total).value_or(range);
        }
    }
    // Moves the start but keeps the end: a selected {100, 200} with startAt 0 becomes {0, 200},
    // announced as bytes 0-199.
    if (plan.startAt) {
        range.start = *plan.startAt;
        status = 206;
    }
    HttpHeaders headers{{"Content-Type", "audio/mp4"}};
    if (status == 206) {
        headers.add("Content-Range", "bytes " + QByteArray::number(range.start) + '-' +
                                         QByteArray::number(range.end - 1) + '/' +
                                         QByteArray::number(total));
    }
    if (plan.empty) {
        co_await responder.send(status, std::move(headers));
        co_return;
    }
    co_await responder.start(status, std::move(headers), range.length());
    // With both limits set, breakAfter decides how much is sent and the answer then stalls,
    // because stallAfter is tested first below.
    const qint64 limit = std::min(
        range.length(), plan.breakAfter.value_or(plan.stallAfter.value_or(range.length())));
    for (qint64 sent = 0; sent < limit;) {
        const qint64 n = std::min(kPiece, limit - sent);
        const qint64 offset = range.start + sent;
        // The maximum keeps the mark from falling back when a later request begins at a lower
        // offset.
        host->producedUpTo_ = std::max(host->producedUpTo_, offset + n);
        co_await responder.write(host->source_.sliced(qsizetype(offset), qsizetype(n)));
        sent += n;
    }
    if (plan.stallAfter) {
        co_await responder.untilClosed();
        co_return;
    }
    if (plan.breakAfter && limit < range.length()) {
        co_return;  // unfinished: the server closes the connection
    }
    co_await responder.finish();
}

QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    // One word more than size / 4 covers the remainder: 10 bytes need 3 words, of which the last 2
    // bytes are dropped.
    std::vector<quint32> words(std::size_t(size / 4 + 1));
    random.fillRange(words.data(), qsizetype(words.size()));
    return QByteArray(reinterpret_cast<const char*>(words.data()), size);
}

QByteArray sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

}  // namespace tunora::unspool::test
