/*
 * Carries a failed transfer as an exception with a kind and a host, and puts words to both. A
 * socket error becomes a kind through kindOf(), and toString() prefixes the message with that
 * kind's name from kindName(), as in "HttpError(timed out): ...".
 */
#include "platform/http/http_error.h"

namespace tunora {

HttpError::HttpError(Kind kind, QString host, QString message, std::exception_ptr inner)
    : Error(std::move(message), std::move(inner)), kind_(kind), host_(std::move(host)) {}

QString HttpError::toString() const {
    return QStringLiteral("HttpError(%1): %2").arg(QLatin1String(kindName(kind_)), message());
}

const char* HttpError::kindName(Kind kind) noexcept {
    switch (kind) {
        case Kind::ConnectionRefused: return "connection refused";
        case Kind::HostNotFound: return "host not found";
        case Kind::Tls: return "TLS";
        case Kind::TimedOut: return "timed out";
        case Kind::ConnectionClosed: return "connection closed";
        case Kind::Malformed: return "malformed message";
        case Kind::Decoding: return "content decoding";
        case Kind::TooManyRedirects: return "too many redirects";
        case Kind::UnsupportedUrl: return "unsupported URL";
        case Kind::Aborted: return "aborted";
        case Kind::Network: return "network";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new Kind is given no name.
    return "network";
}

HttpError::Kind HttpError::kindOf(QAbstractSocket::SocketError error) noexcept {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError: return Kind::ConnectionRefused;
        case QAbstractSocket::HostNotFoundError: return Kind::HostNotFound;
        case QAbstractSocket::RemoteHostClosedError: return Kind::ConnectionClosed;
        case QAbstractSocket::SocketTimeoutError: return Kind::TimedOut;
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError: return Kind::Tls;
        // Socket errors without a case of their own, such as an address already in use, fall back
        // to the general kind.
        default: return Kind::Network;
    }
}

}  // namespace tunora
