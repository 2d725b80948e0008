#pragma once

// FakeMediaHost: a media host on 127.0.0.1 that serves one source body by
// ranges, both ways an audio stream address asks: the "Range" header
// (answered 206 with Content-Range) and the "range" query parameter
// (answered 200 with exactly that slice). Each request takes the next answer
// of a script, so a test can make it break, stall, fail or ignore the range
// on the Nth request; past the script every answer is good.

#include "support/fake_http_server.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <deque>
#include <optional>
#include <vector>

namespace tunora::unspool::test {

struct MediaAnswer {
    // Every member has an initializer, so designated initializers may name any few.
    int status = 200;                    // other than 200/206: that status and a short page
    std::optional<qint64> breakAfter{};  // send this many body bytes, then close
    std::optional<qint64> stallAfter{};  // send this many body bytes, then nothing
    bool ignoreRange = false;            // 200 with the whole body
    bool empty = false;                  // the status with no body at all
    std::optional<qint64> startAt{};     // a 206 that starts here, not where it was asked
};

class FakeMediaHost {
  public:
    explicit FakeMediaHost(QByteArray source);

    // Answers for the requests to come, in order.
    void script(std::vector<MediaAnswer> answers);
    // The answer for every request after the script (a good one by default).
    void always(MediaAnswer answer) { fallback_ = answer; }

    // The media address with `query` ("c=ANDROID&id=1").
    QUrl url(const QString& query, const QString& path = QStringLiteral("/videoplayback")) const;

    const QByteArray& source() const { return source_; }
    const std::vector<tunora::test::RecordedRequest>& requests() const {
        return server_.requests();
    }
    // The offset past the last byte any answer has produced so far.
    qint64 producedUpTo() const { return producedUpTo_; }

    tunora::test::FakeHttpServer& server() { return server_; }

  private:
    static QCoro::Task<> answer(FakeMediaHost* host, const HttpServerRequest& request,
                                HttpResponder& responder);

    QByteArray source_;
    std::deque<MediaAnswer> script_;
    MediaAnswer fallback_;
    qint64 producedUpTo_ = 0;
    tunora::test::FakeHttpServer server_;  // last: its connections close first
};

// Random bytes, the same for the same seed.
QByteArray randomBytes(qsizetype size, quint32 seed = 7);
// The SHA-256 of `bytes`, in hex.
QByteArray sha256(const QByteArray& bytes);

}  // namespace tunora::unspool::test
