#include "platform/json/json.h"

#include "platform/core/lasting_text.h"
#include "platform/core/text.h"
#include "platform/core/text_blocks.h"
#include "platform/core/text_table.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace tunora {

// ---------------------------------------------------------------------------
// Reading

namespace {

simdjson::dom::parser& sharedParser() {
    // Reused so its buffers are allocated once; the event loop is the only
    // caller, and a parsed tree never outlives the conversion below.
    static simdjson::dom::parser parser(/*max_capacity=*/simdjson::SIMDJSON_MAXSIZE_BYTES);
    static bool configured = [] {
        return parser.allocate(4096, kMaxJsonDepth) == simdjson::SUCCESS;
    }();
    (void)configured;
    return parser;
}

QString textOf(std::string_view s) {
    // simdjson has validated the UTF-8 already.
    return textFromValidUtf8(QByteArrayView(s.data(), qsizetype(s.size())));
}

// Answers repeat the same few hundred keys many thousand times: the table
// gives one text per distinct key, a lasting one (keys repeat from answer to
// answer too, and their copies count nothing) unless the lasting texts are
// full. Its numbers are those of one parse.
class KeyTable {
public:
    std::uint32_t id(std::string_view utf8) {
        const std::uint32_t found = texts_.find(utf8);
        if (found != SharedTextTable::kAbsent) {
            return found;
        }
        stamps_.push_back(0);
        std::optional<QString> lasting = lastingText(utf8);
        return texts_.add(utf8, lasting ? std::move(*lasting) : textOf(utf8));
    }

    const QString& key(std::uint32_t id) const { return texts_.text(id); }
    void reserve(std::size_t count) {
        texts_.reserve(count);
        stamps_.reserve(count);
    }
    // The last object that used the key: what tells a repeated key.
    std::uint32_t& stamp(std::uint32_t id) { return stamps_[id]; }

private:
    SharedTextTable texts_;
    std::vector<std::uint32_t> stamps_;
};

class Converter {
public:
    // The tree's lists and maps are laid out in an arena; a small
    // document's bodies take about as many bytes as its text, or more.
    explicit Converter(std::size_t documentBytes) : arena_(documentBytes), blocks_(documentBytes / 2) {
        // About one distinct short text per 512 bytes of an answer, and a
        // few hundred distinct keys at most: tables that need not grow.
        texts_.reserve(std::min<std::size_t>(documentBytes / 512, 2048));
        keys_.reserve(std::min<std::size_t>(documentBytes / 1024, 256));
    }

    // Longer texts rarely repeat (tokens, tracking data, descriptions).
    static constexpr std::size_t kMaxSharedTextBytes = 32;

    Value convert(simdjson::dom::element e) {
        using simdjson::dom::element_type;
        switch (e.type()) {
            case element_type::NULL_VALUE: return Value();
            case element_type::BOOL: return Value(bool(e.get_bool().value_unsafe()));
            case element_type::INT64: return Value(std::int64_t(e.get_int64().value_unsafe()));
            // Past int64 a number can no longer be an integer of ours.
            case element_type::UINT64: return Value(double(e.get_uint64().value_unsafe()));
            case element_type::DOUBLE: return Value(e.get_double().value_unsafe());
            case element_type::STRING: {
                const std::string_view text = e.get_string().value_unsafe();
                if (text.size() <= kMaxSharedTextBytes) {
                    return Value(sharedText(text));
                }
                return Value(blocks_.text(text));
            }
            case element_type::ARRAY: {
                simdjson::dom::array array = e.get_array().value_unsafe();
                List list = List::withCapacity(qsizetype(array.size()), ElementKind::Any, arena_);
                for (simdjson::dom::element child : array) {
                    list.append(convert(child));
                }
                return Value(std::move(list));
            }
            case element_type::OBJECT: return Value(convertObject(e.get_object().value_unsafe()));
        }
        return Value();
    }

private:
    // Short texts ("MUSIC_PAGE_TYPE_ALBUM", " • ") repeat many times in an
    // answer: one counted text of this parse each.
    const QString& sharedText(std::string_view utf8) {
        std::uint32_t id = texts_.find(utf8);
        if (id == SharedTextTable::kAbsent) {
            id = texts_.add(utf8, blocks_.text(utf8));
        }
        return texts_.text(id);
    }

    // The entries go in without a lookup each; their key ids, kept on a
    // stack the nested objects use above them, then tell whether a key came
    // twice. The check runs once the values are built, as their own objects
    // stamp keys too.
    Map convertObject(simdjson::dom::object object) {
        Map map = Map::withCapacity(qsizetype(object.size()), arena_);
        const std::size_t base = ids_.size();
        for (simdjson::dom::key_value_pair field : object) {
            const std::uint32_t id = keys_.id(field.key);
            ids_.push_back(id);
            // The value first: its keys may grow the table the key lives in.
            Value value = convert(field.value);
            map.appendRead(keys_.key(id), std::move(value));
        }
        const std::uint32_t stamp = ++objects_;
        bool repeated = false;
        for (std::size_t i = base; i < ids_.size(); ++i) {
            std::uint32_t& last = keys_.stamp(ids_[i]);
            repeated |= last == stamp;
            last = stamp;
        }
        ids_.resize(base);
        if (repeated) {
            map.mergeRepeatedKeys();
        }
        return map;
    }

    ValueArena arena_;
    // The characters of the document's texts.
    TextBlocks blocks_;
    KeyTable keys_;
    SharedTextTable texts_;
    // The key ids of the objects being converted, innermost last.
    std::vector<std::uint32_t> ids_;
    std::uint32_t objects_ = 0;
};

}  // namespace

Value parseJson(QByteArrayView utf8) {
    simdjson::dom::parser& parser = sharedParser();
    // simdjson reads up to SIMDJSON_PADDING bytes past the end; the input is
    // copied into a padded buffer kept between parses so large answers do not
    // map fresh pages each time.
    static std::vector<char> padded;
    const std::size_t n = std::size_t(utf8.size());
    if (padded.size() < n + simdjson::SIMDJSON_PADDING) {
        padded.resize(n + simdjson::SIMDJSON_PADDING);
    }
    std::memcpy(padded.data(), utf8.data(), n);
    std::memset(padded.data() + n, 0, simdjson::SIMDJSON_PADDING);
    simdjson::dom::element root;
    const simdjson::error_code error = parser.parse(padded.data(), n, /*realloc_if_needed=*/false).get(root);
    if (error != simdjson::SUCCESS) {
        if (error == simdjson::DEPTH_ERROR) {
            throw JsonError(QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxJsonDepth));
        }
        throw JsonError(QStringLiteral("Invalid JSON: %1").arg(QString::fromUtf8(simdjson::error_message(error))));
    }
    Converter converter(n);
    return converter.convert(root);
}

Value parseJson(const QString& text) { return parseJson(QByteArrayView(text.toUtf8())); }

// ---------------------------------------------------------------------------
// Writing

namespace {

// The shortest round-trip form of a finite double, laid out as a script
// engine prints numbers (fixed between 1e-6 and 1e21, exponential outside),
// with ".0" added to integral values so they read back as doubles.
void appendDouble(QByteArray& out, double d) {
    if (!std::isfinite(d)) {
        throw JsonError(QStringLiteral("Cannot write a non-finite double as JSON: %1").arg(d));
    }
    if (d == 0) {
        out.append(std::signbit(d) ? "-0.0" : "0.0");
        return;
    }
    std::array<char, 64> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::scientific);
    (void)ec;
    // buf holds "-d.ddde±x": split into sign, digits and exponent.
    std::string_view sci(buf.data(), std::size_t(end - buf.data()));
    bool negative = sci.front() == '-';
    if (negative) {
        sci.remove_prefix(1);
    }
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos)) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    int exp10 = 0;
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
    const int k = int(digits.size());
    const int n = exp10 + 1;  // the value is 0.digits × 10^n
    if (negative) {
        out.append('-');
    }
    if (k <= n && n <= 21) {
        out.append(digits.data(), k);
        out.append(QByteArray(n - k, '0'));
        out.append(".0");
    } else if (0 < n && n <= 21) {
        out.append(digits.data(), n);
        out.append('.');
        out.append(digits.data() + n, k - n);
    } else if (-6 < n && n <= 0) {
        out.append("0.");
        out.append(QByteArray(-n, '0'));
        out.append(digits.data(), k);
    } else {
        out.append(digits[0]);
        if (k > 1) {
            out.append('.');
            out.append(digits.data() + 1, k - 1);
        }
        out.append('e');
        out.append(n - 1 >= 0 ? '+' : '-');
        out.append(QByteArray::number(std::abs(n - 1)));
    }
}

void appendString(QByteArray& out, const QString& s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.append('"');
    // constData(), not utf16(): the latter copies texts that own no counted body.
    const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
    const qsizetype n = s.size();
    qsizetype runStart = 0;  // start of a run of characters copied as they are
    auto flush = [&](qsizetype upTo) {
        if (upTo > runStart) {
            out.append(QStringView(p + runStart, upTo - runStart).toUtf8());
        }
    };
    auto escapeUnit = [&](char16_t c) {
        out.append("\\u");
        out.append(kHex[(c >> 12) & 0xF]);
        out.append(kHex[(c >> 8) & 0xF]);
        out.append(kHex[(c >> 4) & 0xF]);
        out.append(kHex[c & 0xF]);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        const char* simple = nullptr;
        bool escape = false;
        switch (c) {
            case u'"': simple = "\\\""; break;
            case u'\\': simple = "\\\\"; break;
            case u'\b': simple = "\\b"; break;
            case u'\f': simple = "\\f"; break;
            case u'\n': simple = "\\n"; break;
            case u'\r': simple = "\\r"; break;
            case u'\t': simple = "\\t"; break;
            default:
                if (c < 0x20) {
                    escape = true;
                } else if (QChar::isHighSurrogate(c)) {
                    if (i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
                        ++i;  // a pair: copied as it is
                        continue;
                    }
                    escape = true;
                } else if (QChar::isLowSurrogate(c)) {
                    escape = true;
                }
        }
        if (simple || escape) {
            flush(i);
            if (simple) {
                out.append(simple);
            } else {
                escapeUnit(c);
            }
            runStart = i + 1;
        }
    }
    flush(n);
    out.append('"');
}

class Writer {
public:
    explicit Writer(QByteArrayView indent) : indent_(indent) {}

    void write(const Value& v, int depth) {
        if (std::size_t(depth) > kMaxJsonDepth) {
            throw JsonError(QStringLiteral("Value nested deeper than %1 levels").arg(kMaxJsonDepth));
        }
        switch (v.kind()) {
            case ValueKind::Null: out.append("null"); return;
            case ValueKind::Bool: out.append(v.toBool() ? "true" : "false"); return;
            case ValueKind::Integer: out.append(QByteArray::number(qlonglong(v.toInteger()))); return;
            case ValueKind::Double: appendDouble(out, v.toDouble()); return;
            case ValueKind::Text: appendString(out, v.toText()); return;
            case ValueKind::Bytes: {
                const QByteArray& bytes = v.toBytes();
                List list(ElementKind::Integer);
                list.reserve(bytes.size());
                for (char b : bytes) {
                    list.append(int(static_cast<unsigned char>(b)));
                }
                writeList(list, depth);
                return;
            }
            case ValueKind::List: writeList(v.toList(), depth); return;
            case ValueKind::Map: writeMap(v.toMap(), depth); return;
            default:
                throw JsonError(QStringLiteral("Converting object to an encodable object failed: Instance of '%1'")
                                    .arg(v.typeName()));
        }
    }

    QByteArray out;

private:
    void newline(int depth) {
        if (!indent_.isEmpty()) {
            out.append('\n');
            for (int i = 0; i < depth; ++i) {
                out.append(indent_);
            }
        }
    }

    void writeList(const List& list, int depth) {
        out.append('[');
        bool first = true;
        for (const Value& item : list) {
            if (!first) {
                out.append(',');
            }
            first = false;
            newline(depth + 1);
            write(item, depth + 1);
        }
        if (!first) {
            newline(depth);
        }
        out.append(']');
    }

    void writeMap(const Map& map, int depth) {
        out.append('{');
        bool first = true;
        for (const auto& [key, value] : map) {
            if (!first) {
                out.append(',');
            }
            first = false;
            newline(depth + 1);
            appendString(out, key);
            out.append(indent_.isEmpty() ? ":" : ": ");
            write(value, depth + 1);
        }
        if (!first) {
            newline(depth);
        }
        out.append('}');
    }

    QByteArrayView indent_;
};

}  // namespace

QByteArray writeJson(const Value& value, QByteArrayView indent) {
    Writer writer(indent);
    writer.write(value, 0);
    return std::move(writer.out);
}

QString writeJsonText(const Value& value, QByteArrayView indent) {
    return QString::fromUtf8(writeJson(value, indent));
}

}  // namespace tunora
