#pragma once

// The two failure kinds of stream resolution besides the YoutubeUnspoolException
// family:
// - InvalidArgumentError (a ProgramError): a constructor or parser rejected an
//   argument, e.g. an invalid video id or container name. Never retried.
// - FormatError (an expected failure): text from outside that is malformed
//   (a media type, Base64) or a value of the wrong type in an answer. Retried.

#include "platform/core/error.h"

#include <QString>

namespace tunora::unspool {

class InvalidArgumentError : public ProgramError {
  public:
    InvalidArgumentError(QString argumentName, QString message, QString invalidValue);

    const QString& argumentName() const noexcept { return argumentName_; }
    const QString& invalidValue() const noexcept { return invalidValue_; }

    // "Invalid argument (name): message: "value"".
    QString toString() const override;

  private:
    QString argumentName_;
    QString invalidValue_;
};

class FormatError : public Error {
  public:
    using Error::Error;
    QString toString() const override { return QStringLiteral("FormatException: ") + message(); }
};

// Throws the ProgramError for a value that an answer must hold and does not.
[[noreturn]] void throwMissing(const QString& what);

}  // namespace tunora::unspool
