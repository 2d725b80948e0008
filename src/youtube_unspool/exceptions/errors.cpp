/*
 * Formats a rejected argument as one line, such as Invalid argument (videoId): Too short: "abc",
 * and raises the error for a missing value. throwMissing() always throws, so callers need no
 * return path after it.
 */
#include "youtube_unspool/exceptions/errors.h"

namespace tunora::unspool {

InvalidArgumentError::InvalidArgumentError(QString argumentName, QString message,
                                           QString invalidValue)
    : ProgramError(std::move(message)),
      argumentName_(std::move(argumentName)),
      invalidValue_(std::move(invalidValue)) {}

QString InvalidArgumentError::toString() const {
    return QStringLiteral("Invalid argument (%1): %2: \"%3\"")
        .arg(argumentName_, message(), invalidValue_);
}

void throwMissing(const QString& what) {
    throw ProgramError(QStringLiteral("Missing required value: ") + what);
}

}  // namespace tunora::unspool
