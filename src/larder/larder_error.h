#pragma once

// LarderError: the store engine's own error type. Every failure the store
// raises on its own is a LarderError (or a subclass); its text form is
// "LarderError: " followed by the message.

#include "platform/core/error.h"

namespace tunora::larder {

class LarderError : public Error {
public:
    using Error::Error;
    QString toString() const override { return QStringLiteral("LarderError: ") + message(); }
};

// A read past the bytes available ("Not enough bytes available."): a range
// error that derives from LarderError so that every failure of a damaged file
// is caught as the store's error. Text form "RangeError: ...".
class LarderRangeError : public LarderError {
public:
    using LarderError::LarderError;
    QString toString() const override { return QStringLiteral("RangeError: ") + message(); }
};

}  // namespace tunora::larder
