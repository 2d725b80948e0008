#include "platform/json/json.h"

#include "platform/core/lasting_text.h"
#include "platform/core/text.h"
#include "platform/core/text_blocks.h"
#include "platform/core/text_table.h"

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tunora {

// ---------------------------------------------------------------------------
// Reading
//
// simdjson's first stage finds, at many gigabytes a second, where every
// token of the document starts (the structural characters {}[]:, and the
// first byte of every string, number and atom), checks that the whole
// document is UTF-8 and that its strings are closed and hold no control
// character. The second stage is ours: it walks those positions once,
// checks the grammar, and builds the values directly from the document's
// bytes, without simdjson's tape and string copies in between. Containers
// gather their members on stacks and are made at their exact size.

namespace {

simdjson::dom::parser& sharedParser() {
    // Reused so its buffers are allocated once per thread: the event loop's
    // stays between parses, a worker's goes with its thread.
    static thread_local simdjson::dom::parser parser(
        /*max_capacity=*/simdjson::SIMDJSON_MAXSIZE_BYTES);
    return parser;
}

[[noreturn]] void fail(simdjson::error_code error) {
    if (error == simdjson::DEPTH_ERROR) {
        throw JsonError(QStringLiteral("JSON nested deeper than %1 levels").arg(kMaxJsonDepth));
    }
    throw JsonError(
        QStringLiteral("Invalid JSON: %1").arg(QString::fromUtf8(simdjson::error_message(error))));
}

QString textOf(std::string_view s) {
    // simdjson has validated the UTF-8 already.
    return textFromValidUtf8(QByteArrayView(s.data(), qsizetype(s.size())));
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What may follow a number or an atom: the end, white space or a
// structural character.
inline bool endsToken(char c) {
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case ',':
        case ':':
        case '[':
        case ']':
        case '{':
        case '}': return true;
        default: return false;
    }
}

// The four hex digits at p, or -1.
inline int hex4(const char* p) {
    const int a = hexDigitValue(p[0]);
    const int b = hexDigitValue(p[1]);
    const int c = hexDigitValue(p[2]);
    const int d = hexDigitValue(p[3]);
    return (a | b | c | d) < 0 ? -1 : a << 12 | b << 8 | c << 4 | d;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// The first '"' or '\\' from p on; the document is padded and its strings
// are closed, so one comes before the padding ends.
inline const char* nextQuoteOrEscape(const char* p) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i escape = _mm_set1_epi8('\\');
    while (true) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, escape)));
        if (mask != 0) {
            return p + std::countr_zero(unsigned(mask));
        }
        p += 16;
    }
#else
    while (*p != '"' && *p != '\\') {
        ++p;
    }
    return p;
#endif
}

// A stack of values or entries under construction, moved by relocation
// (neither holds anything that points into itself): the members of the
// containers being read, innermost last.
template <typename T>
class MemberStack {
  public:
    MemberStack() = default;
    MemberStack(const MemberStack&) = delete;
    MemberStack& operator=(const MemberStack&) = delete;
    ~MemberStack() {
        std::destroy_n(items_, size_);
        ::operator delete(items_);
    }

    std::size_t size() const { return size_; }
    template <typename... Args>
    void push(Args&&... args) {
        if (size_ == capacity_) {
            grow();
        }
        new (items_ + size_) T(std::forward<Args>(args)...);
        ++size_;
    }
    T* at(std::size_t i) { return items_ + i; }
    // Forgets the members from `base` on, which the caller has taken over.
    void dropTaken(std::size_t base) { size_ = base; }

  private:
    void grow() {
        const std::size_t capacity = std::max<std::size_t>(64, capacity_ * 2);
        T* fresh = static_cast<T*>(::operator new(capacity * sizeof(T)));
        if (size_ != 0) {
            std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(items_),
                        size_ * sizeof(T));
        }
        ::operator delete(items_);
        items_ = fresh;
        capacity_ = capacity;
    }

    T* items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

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

class Reader {
  public:
    // `text` is followed by at least SIMDJSON_PADDING zero bytes; `tokens`
    // are the `count` token positions of simdjson's first stage, followed by
    // positions of the end.
    Reader(const char* text, std::size_t length, const std::uint32_t* tokens, std::size_t count)
        : text_(text),
          length_(length),
          tokens_(tokens),
          count_(count),
          // A small document's bodies take about as many bytes as its text,
          // or more; its texts about half as many units.
          arena_(length),
          blocks_(length / 2) {
        // About one distinct short text per 512 bytes of an answer, and a
        // few hundred distinct keys at most: tables that need not grow.
        texts_.reserve(std::min<std::size_t>(length / 512, 2048));
        keys_.reserve(std::min<std::size_t>(length / 1024, 256));
    }

    Value document() {
        Value root = value(0);
        if (next_ != count_) {
            fail(simdjson::TAPE_ERROR);  // more after the document's value
        }
        return root;
    }

  private:
    // Longer texts rarely repeat (tokens, tracking data, descriptions).
    static constexpr std::size_t kMaxSharedTextBytes = 32;

    char tokenChar() const { return text_[tokens_[next_]]; }

    // After a member: whether `close` ends the container, or a comma says
    // another member follows; anything else is an error.
    bool closes(char close) {
        const char c = tokenChar();
        ++next_;
        if (c == close) {
            return true;
        }
        if (c != ',') {
            fail(simdjson::TAPE_ERROR);
        }
        return false;
    }

    Value value(std::size_t depth) {
        const std::uint32_t at = tokens_[next_];
        switch (text_[at]) {
            case '{': return Value(object(depth + 1));
            case '[': return Value(array(depth + 1));
            case '"': {
                ++next_;
                const std::string_view utf8 = stringAt(at);
                if (utf8.size() <= kMaxSharedTextBytes) {
                    return Value(sharedText(utf8));
                }
                return Value(blocks_.text(utf8));
            }
            case 't':
                ++next_;
                atom(at, "true", simdjson::T_ATOM_ERROR);
                return Value(true);
            case 'f':
                ++next_;
                atom(at, "false", simdjson::F_ATOM_ERROR);
                return Value(false);
            case 'n':
                ++next_;
                atom(at, "null", simdjson::N_ATOM_ERROR);
                return Value();
            case '-':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9': ++next_; return number(at);
            default: fail(simdjson::TAPE_ERROR);
        }
    }

    void atom(std::uint32_t at, std::string_view word, simdjson::error_code error) const {
        if (std::memcmp(text_ + at, word.data(), word.size()) != 0) {
            fail(error);
        }
        const std::size_t end = at + word.size();
        if (end != length_ && !endsToken(text_[end])) {
            fail(error);
        }
    }

    // A number as JSON writes one: an integer when it has neither fraction
    // nor exponent and fits int64, else a double.
    Value number(std::uint32_t at) const {
        const char* const start = text_ + at;
        const char* p = start;
        const bool negative = *p == '-';
        if (negative) {
            ++p;
        }
        const char* const digits = p;
        if (*p == '0') {
            ++p;
        } else if (*p >= '1' && *p <= '9') {
            while (isDigit(*p)) {
                ++p;
            }
        } else {
            fail(simdjson::NUMBER_ERROR);
        }
        const char* const integerEnd = p;
        bool integral = true;
        if (*p == '.') {
            p = pastDigits(p + 1);
            integral = false;
        }
        if (*p == 'e' || *p == 'E') {
            ++p;
            if (*p == '+' || *p == '-') {
                ++p;
            }
            p = pastDigits(p);
            integral = false;
        }
        if (std::size_t(p - text_) != length_ && !endsToken(*p)) {
            fail(simdjson::NUMBER_ERROR);
        }
        if (integral && integerEnd - digits <= 19) {
            // At most 19 digits fit an unsigned 64-bit sum; int64 holds
            // 2^63 - 1, and 2^63 once negated.
            std::uint64_t magnitude = 0;
            for (const char* d = digits; d != integerEnd; ++d) {
                magnitude = magnitude * 10 + std::uint64_t(*d - '0');
            }
            constexpr std::uint64_t kMaxPositive =
                std::uint64_t(std::numeric_limits<std::int64_t>::max());
            if (magnitude <= kMaxPositive) {
                return Value(negative ? -std::int64_t(magnitude) : std::int64_t(magnitude));
            }
            if (negative && magnitude == kMaxPositive + 1) {
                return Value(std::numeric_limits<std::int64_t>::min());
            }
        }
        double d = 0;
        const auto [end, error] = std::from_chars(start, p, d);
        if (error == std::errc::result_out_of_range) {
            // Too small for a double reads as zero, as a double parser
            // rounds it; too large is an error.
            if (!tooSmall(digits, p)) {
                fail(simdjson::NUMBER_ERROR);
            }
            return Value(negative ? -0.0 : 0.0);
        }
        if (error != std::errc() || end != p) {
            fail(simdjson::NUMBER_ERROR);
        }
        return Value(d);
    }

    // Past the one or more digits at p.
    static const char* pastDigits(const char* p) {
        if (!isDigit(*p)) {
            fail(simdjson::NUMBER_ERROR);
        }
        while (isDigit(*p)) {
            ++p;
        }
        return p;
    }

    // Whether a number that no double holds lies below 1: its decimal
    // exponent (that of its first digit that is not 0) is negative.
    static bool tooSmall(const char* digits, const char* end) {
        long exponent = 0;
        bool seen = false;
        long position = 0;  // of the digit being read, 0 the units
        const char* p = digits;
        long point = 0;
        while (p != end && *p != 'e' && *p != 'E') {
            if (*p == '.') {
                point = position;
                ++p;
                continue;
            }
            if (*p != '0' && !seen) {
                seen = true;
                exponent = -position;
            }
            ++position;
            ++p;
        }
        if (point == 0) {
            point = position;
        }
        exponent += point - 1;
        if (p != end) {
            ++p;
            const bool negative = *p == '-';
            if (*p == '+' || *p == '-') {
                ++p;
            }
            long e = 0;
            for (; p != end && e < 100000; ++p) {
                e = e * 10 + (*p - '0');
            }
            exponent += negative ? -e : e;
        }
        return !seen || exponent < 0;
    }

    // The bytes of the string whose opening quote is at `at`, its escapes
    // undone: a view of the document where it has none, else of a copy.
    std::string_view stringAt(std::uint32_t at) {
        const char* const start = text_ + at + 1;
        const char* p = nextQuoteOrEscape(start);
        if (*p == '"') {
            return {start, std::size_t(p - start)};
        }
        unescaped_.assign(start, p);
        while (*p != '"') {
            if (*p != '\\') {
                const char* run = nextQuoteOrEscape(p);
                unescaped_.append(p, run);
                p = run;
                continue;
            }
            switch (p[1]) {
                case '"': unescaped_.push_back('"'); break;
                case '\\': unescaped_.push_back('\\'); break;
                case '/': unescaped_.push_back('/'); break;
                case 'b': unescaped_.push_back('\b'); break;
                case 'f': unescaped_.push_back('\f'); break;
                case 'n': unescaped_.push_back('\n'); break;
                case 'r': unescaped_.push_back('\r'); break;
                case 't': unescaped_.push_back('\t'); break;
                case 'u': {
                    const int unit = hex4(p + 2);
                    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) {
                        fail(simdjson::STRING_ERROR);
                    }
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        // A high surrogate takes the low one that must follow.
                        const int low = p[6] == '\\' && p[7] == 'u' ? hex4(p + 8) : -1;
                        if (low < 0xDC00 || low > 0xDFFF) {
                            fail(simdjson::STRING_ERROR);
                        }
                        appendUtf8(unescaped_, 0x10000 + ((char32_t(unit) - 0xD800) << 10) +
                                                   (char32_t(low) - 0xDC00));
                        p += 12;
                    } else {
                        appendUtf8(unescaped_, char32_t(unit));
                        p += 6;
                    }
                    continue;
                }
                default: fail(simdjson::STRING_ERROR);
            }
            p += 2;
        }
        return unescaped_;
    }

    // Short texts ("MUSIC_PAGE_TYPE_ALBUM", " • ") repeat many times in an
    // answer: one counted text of this parse each.
    const QString& sharedText(std::string_view utf8) {
        std::uint32_t id = texts_.find(utf8);
        if (id == SharedTextTable::kAbsent) {
            id = texts_.add(utf8, blocks_.text(utf8));
        }
        return texts_.text(id);
    }

    // At a container's opening character: passes it, and whether the
    // container is empty (then passes its closing character too).
    bool opensEmpty(std::size_t depth, char close) {
        if (depth > kMaxJsonDepth) {
            fail(simdjson::DEPTH_ERROR);
        }
        ++next_;
        if (tokenChar() != close) {
            return false;
        }
        ++next_;
        return true;
    }

    List array(std::size_t depth) {
        const std::size_t base = items_.size();
        if (!opensEmpty(depth, ']')) {
            do {
                Value item = value(depth);
                items_.push(std::move(item));
            } while (!closes(']'));
        }
        const std::size_t count = items_.size() - base;
        List list = List::takeRead(items_.at(base), qsizetype(count), arena_);
        items_.dropTaken(base);
        return list;
    }

    // The entries go in without a lookup each; their key ids, kept beside
    // them, then tell whether a key came twice. The check runs once the
    // values are built, as their own objects stamp keys too.
    Map object(std::size_t depth) {
        const std::size_t base = entries_.size();
        if (!opensEmpty(depth, '}')) {
            while (true) {
                const std::uint32_t at = tokens_[next_];
                if (text_[at] != '"') {
                    fail(simdjson::TAPE_ERROR);
                }
                ++next_;
                const std::uint32_t id = keys_.id(stringAt(at));
                if (tokenChar() != ':') {
                    fail(simdjson::TAPE_ERROR);
                }
                ++next_;
                ids_.push_back(id);
                Value item = value(depth);
                entries_.push(keys_.key(id), std::move(item));
                if (closes('}')) {
                    break;
                }
            }
        }
        const std::size_t count = entries_.size() - base;
        const std::uint32_t stamp = ++objects_;
        bool repeated = false;
        for (std::size_t i = ids_.size() - count; i < ids_.size(); ++i) {
            std::uint32_t& last = keys_.stamp(ids_[i]);
            repeated |= last == stamp;
            last = stamp;
        }
        ids_.resize(ids_.size() - count);
        Map map = Map::takeRead(entries_.at(base), qsizetype(count), arena_);
        entries_.dropTaken(base);
        if (repeated) {
            map.mergeRepeatedKeys();
        }
        return map;
    }

    const char* text_;
    std::size_t length_;
    const std::uint32_t* tokens_;
    std::size_t count_;
    std::size_t next_ = 0;

    ValueArena arena_;
    // The characters of the document's texts.
    TextBlocks blocks_;
    KeyTable keys_;
    SharedTextTable texts_;
    MemberStack<Value> items_;
    MemberStack<Map::Entry> entries_;
    // The key ids of the entries on entries_, in the same order.
    std::vector<std::uint32_t> ids_;
    std::uint32_t objects_ = 0;
    std::string unescaped_;
};

}  // namespace

Value parseJson(QByteArrayView utf8) {
    simdjson::dom::parser& parser = sharedParser();
    // simdjson reads up to SIMDJSON_PADDING bytes past the end; the input is
    // copied into a padded buffer kept between parses (one per thread, as
    // the parser) so large answers do not map fresh pages each time.
    static thread_local std::vector<char> padded;
    const std::size_t n = std::size_t(utf8.size());
    if (padded.size() < n + simdjson::SIMDJSON_PADDING) {
        padded.resize(n + simdjson::SIMDJSON_PADDING);
    }
    // An empty view may carry no pointer at all, which memcpy must not get.
    if (n > 0) {
        std::memcpy(padded.data(), utf8.data(), n);
    }
    std::memset(padded.data() + n, 0, simdjson::SIMDJSON_PADDING);
    if (!parser.implementation || parser.implementation->capacity() < std::max<std::size_t>(n, 1)) {
        if (const simdjson::error_code error =
                parser.allocate(std::max<std::size_t>(n, 4096), kMaxJsonDepth)) {
            fail(error);
        }
    }
    simdjson::internal::dom_parser_implementation& stage1 = *parser.implementation;
    if (const simdjson::error_code error =
            stage1.stage1(reinterpret_cast<const std::uint8_t*>(padded.data()), n,
                          simdjson::stage1_mode::regular)) {
        fail(error);
    }
    Reader reader(padded.data(), n, stage1.structural_indexes.get(), stage1.n_structural_indexes);
    return reader.document();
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
    auto [end, ec] =
        std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::scientific);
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
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exp10);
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
            throw JsonError(
                QStringLiteral("Value nested deeper than %1 levels").arg(kMaxJsonDepth));
        }
        switch (v.kind()) {
            case ValueKind::Null: out.append("null"); return;
            case ValueKind::Bool: out.append(v.toBool() ? "true" : "false"); return;
            case ValueKind::Integer:
                out.append(QByteArray::number(qlonglong(v.toInteger())));
                return;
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
                throw JsonError(
                    QStringLiteral(
                        "Converting object to an encodable object failed: Instance of '%1'")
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
