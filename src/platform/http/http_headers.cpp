/*
 * Keeps header fields as an ordered list of name and value pairs and checks them on the way in.
 * The constructor goes through add(), and both add() and set() run checkField() before they touch
 * the list, so a refused field leaves it unchanged. Lookups walk the list from the front and
 * compare names without regard to ASCII case. For repeated fields, value() joins them, values()
 * keeps them apart and hasToken() searches the items inside them.
 */
#include "platform/http/http_headers.h"

#include "platform/core/error.h"

#include <algorithm>
#include <string_view>

namespace tunora {

namespace {

// Unlike tolower() this ignores the locale, and bytes outside A to Z pass through unchanged.
char lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

// A name for messages: bytes outside printable ASCII are shown as \xNN, so
// that a bad name cannot forge a line of its own in a log.
QString printable(QByteArrayView text) {
    QString out;
    for (char c : text) {
        // Unsigned, because a plain char may be negative for bytes from 0x80 up. A line feed comes
        // out as \x0a.
        const uchar u = uchar(c);
        if (u < 0x20 || u >= 0x7f) {
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        } else {
            out += QLatin1Char(c);
        }
    }
    return out;
}

// Returns the zero-based index of the first control character, or -1 when there is none, so that
// checkField() can report the position.
qsizetype firstControl(QByteArrayView value) noexcept {
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (isHttpControl(value[i])) {
            return i;
        }
    }
    return -1;
}

void checkField(QByteArrayView name, QByteArrayView value) {
    if (!isHttpToken(name)) {
        throw ProgramError(QStringLiteral("Invalid HTTP header name \"%1\"").arg(printable(name)));
    }
    // The value is not quoted in the message: it may hold a secret.
    if (const qsizetype at = firstControl(value); at >= 0) {
        // The name can be quoted as it is here, without printable(), since it has already passed
        // as a token and so is plain ASCII.
        throw ProgramError(
            QStringLiteral("The value of HTTP header \"%1\" contains the control character "
                           "0x%2 at byte %3")
                .arg(QString::fromLatin1(name))
                .arg(uchar(value[at]), 2, 16, QLatin1Char('0'))
                .arg(at));
    }
}

}  // namespace

bool isHttpControl(char c) noexcept {
    const uchar u = uchar(c);
    // Bytes from 0x80 up are not controls, so UTF-8 or Latin-1 text passes as a field value.
    return (u < 0x20 && c != '\t') || u == 0x7f;
}

bool isHttpFieldValue(QByteArrayView value) noexcept { return firstControl(value) < 0; }

bool isHttpTokenChar(char c) noexcept {
    constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != '\0' && kSymbols.find(c) != std::string_view::npos);
}

QByteArrayView trimOws(QByteArrayView text) noexcept {
    // Only the ends of the view move and nothing is copied, so the result is valid as long as the
    // caller's bytes are. Text of blanks alone becomes empty.
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) {
        text.chop(1);
    }
    return text;
}

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b) noexcept {
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool isHttpToken(QByteArrayView text) noexcept {
    // all_of() is true for an empty range, so the empty text has to be ruled out separately.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isHttpTokenChar);
}

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries) {
    for (const auto& [name, value] : entries) {
        add(name, value);
    }
}

void HttpHeaders::add(QByteArray name, QByteArray value) {
    checkField(name, value);
    entries_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::set(QByteArray name, QByteArray value) {
    checkField(name, value);
    auto first = std::find_if(entries_.begin(), entries_.end(),
                              [&](const Entry& e) { return equalsIgnoringCase(e.first, name); });
    if (first == entries_.end()) {
        entries_.emplace_back(std::move(name), std::move(value));
        return;
    }
    *first = {std::move(name), std::move(value)};
    // `name` has been moved from by now, so the key is read from the stored entry. The removal
    // starts after that entry and shifts only later ones, which keeps the view valid while they
    // are compared.
    const QByteArrayView key = first->first;
    entries_.erase(std::remove_if(first + 1, entries_.end(),
                                  [&](const Entry& e) { return equalsIgnoringCase(e.first, key); }),
                   entries_.end());
}

qsizetype HttpHeaders::remove(QByteArrayView name) {
    const auto before = entries_.size();
    std::erase_if(entries_, [&](const Entry& e) { return equalsIgnoringCase(e.first, name); });
    return qsizetype(before - entries_.size());
}

bool HttpHeaders::contains(QByteArrayView name) const noexcept {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return equalsIgnoringCase(e.first, name); });
}

QByteArray HttpHeaders::value(QByteArrayView name) const {
    QByteArray joined;
    bool first = true;
    for (const auto& [n, v] : entries_) {
        if (equalsIgnoringCase(n, name)) {
            // A flag rather than a test for an empty `joined`, since the first value may itself be
            // empty: the values "" and "a" join to ",a".
            if (first) {
                joined = v;  // shares, no copy, in the common single-field case
                first = false;
            } else {
                joined += ',';
                joined += v;
            }
        }
    }
    return joined;
}

QList<QByteArray> HttpHeaders::values(QByteArrayView name) const {
    QList<QByteArray> out;
    for (const auto& [n, v] : entries_) {
        if (equalsIgnoringCase(n, name)) {
            out.append(v);
        }
    }
    return out;
}

bool HttpHeaders::hasToken(QByteArrayView name, QByteArrayView token) const {
    bool found = false;
    for (const auto& [n, v] : entries_) {
        if (equalsIgnoringCase(n, name)) {
            // The walk over the items cannot stop early, so a match found before is carried along
            // in `found`.
            forEachListItem(
                v, [&](QByteArrayView item) { found = found || equalsIgnoringCase(item, token); });
        }
    }
    return found;
}

}  // namespace tunora
