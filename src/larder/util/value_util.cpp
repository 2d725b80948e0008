/*
 * Computes a hash and a readable text for a Value of whichever kind. Both functions switch on
 * kind() and call themselves for the elements of lists and maps, so nested values are covered to
 * their full depth. A new kind needs a case in both, or it falls through to the plain result at
 * the end.
 */
#include "larder/util/value_util.h"

#include <QHashFunctions>

#include <cmath>
#include <functional>

namespace tunora::larder {

namespace {
// The result depends on the order of mixing, because the seed is shifted into the sum while h is
// simply added.
inline std::size_t mix(std::size_t seed, std::size_t h) noexcept {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
}  // namespace

std::size_t hashValue(const Value& v) noexcept {
    // The kind goes in first, so the integer 3 and the double 3.0 are hashed from different
    // starting points.
    std::size_t h = std::size_t(v.kind()) * 0x100000001b3ULL;
    switch (v.kind()) {
        case ValueKind::Null: return h;
        case ValueKind::Bool: return mix(h, v.toBool() ? 1 : 2);
        case ValueKind::Integer: return mix(h, std::hash<std::int64_t>{}(v.toInteger()));
        case ValueKind::Double: {
            const double d = v.toDouble();
            if (std::isnan(d)) {
                return mix(h, 0x7ff8);  // every NaN equals every NaN
            }
            return mix(h, std::hash<double>{}(d == 0.0 ? 0.0 : d));  // -0.0 == 0.0
        }
        case ValueKind::Text: return mix(h, qHash(v.toText()));
        case ValueKind::Bytes: return mix(h, qHash(v.toBytes()));
        case ValueKind::List: {
            const List list = v.toList();
            // With this an empty list still hashes by its element kind, not just as a list.
            h = mix(h, std::size_t(list.elementKind()));
            for (const Value& e : list) {
                h = mix(h, hashValue(e));
            }
            return h;
        }
        case ValueKind::Map: {
            // Entries are mixed in iteration order, so equal maps must iterate alike to hash
            // alike.
            for (const auto& [key, value] : v.toMap()) {
                h = mix(mix(h, qHash(key)), hashValue(value));
            }
            return h;
        }
        case ValueKind::DateTime: {
            const DateTime& dt = v.toDateTime();
            h = mix(h, std::hash<std::int64_t>{}(dt.micros()));
            // The two flags are packed into one number from 0 to 3, so the same micros with
            // different flags are hashed differently.
            return mix(h, std::size_t(dt.isUtc()) * 2 + std::size_t(dt.withoutZone()));
        }
        case ValueKind::BigInt: return mix(h, std::hash<std::string>{}(v.toBigInt().toString()));
        // Only the type name counts: all objects of one type share a hash, and equality has to
        // tell them apart.
        case ValueKind::Object: return mix(h, qHash(v.toObject()->typeName()));
    }
    return h;
}

QString valueToString(const Value& v) {
    switch (v.kind()) {
        case ValueKind::Null: return QStringLiteral("null");
        case ValueKind::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case ValueKind::Integer: return QString::number(v.toInteger());
        case ValueKind::Double: {
            const double d = v.toDouble();
            // NaN must leave before the search below, where it would never equal itself and would
            // end up with ".0" attached.
            if (std::isnan(d)) {
                return QStringLiteral("NaN");
            }
            if (std::isinf(d)) {
                return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
            }
            // The fallback: 17 significant digits are enough for every finite double to read back
            // exactly.
            QString s = QString::number(d, 'g', 17);
            // Shortest form that reads back; always with a fraction or exponent.
            for (int p = 1; p <= 17; ++p) {
                const QString t = QString::number(d, 'g', p);
                // 0.1 already matches at p = 1, so it prints as 0.1 and not as
                // 0.10000000000000001.
                if (t.toDouble() == d) {
                    s = t;
                    break;
                }
            }
            // 3.0 comes out of the search as "3" and becomes "3.0", which keeps it distinct from
            // the integer 3.
            if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) {
                s += QStringLiteral(".0");
            }
            return s;
        }
        case ValueKind::Text: return v.toText();
        case ValueKind::Bytes: {
            QStringList parts;
            for (char c : v.toBytes()) {
                // char may be signed; the cast makes the byte 0xFF print as 255 rather than -1.
                parts << QString::number(std::uint8_t(c));
            }
            return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        case ValueKind::List: {
            QStringList parts;
            for (const Value& e : v.toList()) {
                // Nested text is not quoted or escaped, so the result is for reading and cannot be
                // parsed back.
                parts << valueToString(e);
            }
            return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        case ValueKind::Map: {
            QStringList parts;
            for (const auto& [key, value] : v.toMap()) {
                parts << key + QStringLiteral(": ") + valueToString(value);
            }
            return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
        case ValueKind::DateTime: {
            const DateTime& dt = v.toDateTime();
            // The format has three fraction digits, so anything finer than a millisecond does not
            // show.
            return dt.toQDateTime().toString(Qt::ISODateWithMs);
        }
        case ValueKind::BigInt: return QString::fromStdString(v.toBigInt().toString());
        case ValueKind::Object: return QStringLiteral("Instance of '%1'").arg(v.toObject()->typeName());
    }
    return {};
}

}  // namespace tunora::larder
