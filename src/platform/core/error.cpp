/*
 * Gives failures their text: what() caches the UTF-8 of toString() on first use, and
 * describeException() rethrows a held exception to learn its kind.
 */
#include "platform/core/error.h"

namespace tunora {

Error::Error(QString message, std::exception_ptr inner)
    : message_(std::move(message)), inner_(std::move(inner)) {}

const char* Error::what() const noexcept {
    if (what_.empty()) {
        try {
            what_ = toString().toStdString();
        } catch (...) {
            // Nothing may escape a noexcept function, so a throwing toString() or allocation ends
            // in this literal.
            return "tunora::Error";
        }
    }
    return what_.c_str();
}

QString describeException(std::exception_ptr error) {
    if (!error) {
        return QStringLiteral("(no error)");
    }
    try {
        std::rethrow_exception(error);
    } catch (const Error& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

}  // namespace tunora
