#pragma once

#include "platform/core/error.h"

#include <QAbstractSocket>
#include <QString>

namespace tunora {

// A transfer that failed: the peer could not be reached or spoke something
// that is not HTTP, the transfer stalled past its time-out, or the connection
// ended before the message did. An HTTP status of 4xx or 5xx is not an
// HttpError: it is a response like any other.
//
// The message names the host and what failed, never the path or query, which
// may carry keys.
class HttpError : public Error {
  public:
    enum class Kind {
        ConnectionRefused,  // nothing listens at the address
        HostNotFound,       // the name did not resolve
        Tls,                // handshake or certificate failure
        TimedOut,           // no byte moved for the transfer time-out
        ConnectionClosed,   // the peer closed before the message was complete
        Malformed,          // the peer's message is not valid HTTP/1.x
        Decoding,           // a gzip or deflate body that does not inflate
        TooManyRedirects,
        UnsupportedUrl,  // not http(s), or no host
        Aborted,         // the client, stream or server was closed locally
        Network,         // any other socket failure
    };

    HttpError(Kind kind, QString host, QString message, std::exception_ptr inner = {});

    Kind kind() const noexcept { return kind_; }
    const QString& host() const noexcept { return host_; }

    QString toString() const override;

    static const char* kindName(Kind kind) noexcept;
    // The kind a socket error stands for.
    static Kind kindOf(QAbstractSocket::SocketError error) noexcept;

  private:
    Kind kind_;
    QString host_;
};

}  // namespace tunora
