#pragma once

// JSON in and out of Value.
//
// Reading keeps the document's key order and tells integers from doubles: a
// number written without fraction or exponent that fits int64 is an integer;
// any other number is a double (one too small for a double reads as zero,
// one too large is an error). A key that appears twice takes the last value
// at the position of the first. Input must be UTF-8; nesting is bounded by
// kMaxJsonDepth.
//
// Writing produces UTF-8: compact, or indented by a given unit. Strings escape
// '"', '\\', control characters and unpaired surrogates; other text is written
// as it is. Doubles are written in their shortest round-trip form, always with
// a fraction or exponent ("1.0", "1e+21", "1.5e-7"), so they read back as
// doubles. Bytes are written as a list of integers.
//
// Error contract: parseJson throws JsonError for malformed input, invalid
// UTF-8 or excessive nesting; writeJson throws JsonError for a non-finite
// double or a value with no JSON form (date-time, big integer, object).

#include "platform/core/error.h"
#include "platform/value/value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tunora {

inline constexpr std::size_t kMaxJsonDepth = 512;

class JsonError : public Error {
  public:
    using Error::Error;
    QString toString() const override { return QStringLiteral("FormatException: ") + message(); }
};

Value parseJson(QByteArrayView utf8);
Value parseJson(const QString& text);

// An empty indent writes compact JSON.
QByteArray writeJson(const Value& value, QByteArrayView indent = {});
QString writeJsonText(const Value& value, QByteArrayView indent = {});

}  // namespace tunora
