#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <initializer_list>
#include <utility>
#include <vector>

namespace tunora {

// ASCII case-insensitive equality, as HTTP compares names and tokens.
bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b) noexcept;

// RFC 9110 tchar; a token (the grammar of methods and header names) is one or more.
bool isHttpTokenChar(char c) noexcept;
bool isHttpToken(QByteArrayView text) noexcept;

// A control character that a field value may not hold: every C0 control but
// HTAB, and DEL. CR, LF and NUL among them would end or cut the field.
bool isHttpControl(char c) noexcept;
// Whether `value` can be sent as a field value as it is, without a control
// character. Callers holding text from outside can check it with this first.
bool isHttpFieldValue(QByteArrayView value) noexcept;

// `text` without leading and trailing spaces and tabs (HTTP's optional white space).
QByteArrayView trimOws(QByteArrayView text) noexcept;

// Calls fn(item) for each non-empty, trimmed item of a comma-separated list.
template <typename Fn>
void forEachListItem(QByteArrayView list, Fn&& fn) {
    while (!list.isEmpty()) {
        const qsizetype comma = list.indexOf(',');
        const QByteArrayView item = trimOws(comma < 0 ? list : list.first(comma));
        if (!item.isEmpty()) {
            fn(item);
        }
        list = comma < 0 ? QByteArrayView() : list.sliced(comma + 1);
    }
}

// The header fields of one message, in the order they were given or received,
// names kept in the case they were written in. Lookup by name ignores case.
//
// Error contract: add() and set() throw ProgramError for a name that is not a
// token and for a value holding a control character (isHttpControl(): CR, LF,
// NUL and the rest of C0 but HTAB, and DEL), so that text from outside can
// never split a message, inject a field or reach the peer garbled. Nothing
// holding such a field exists, so nothing with one is ever sent.
class HttpHeaders {
  public:
    using Entry = std::pair<QByteArray, QByteArray>;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Appends a field after those present.
    void add(QByteArray name, QByteArray value);
    // Replaces every field of the name with one field, at the place of the
    // first (or at the end when there was none).
    void set(QByteArray name, QByteArray value);
    // Removes every field of the name; returns how many there were.
    qsizetype remove(QByteArrayView name);

    bool contains(QByteArrayView name) const noexcept;
    // The values of every field of the name joined by "," (no space), as a
    // repeated field is equivalent to one comma-separated field; empty when absent.
    QByteArray value(QByteArrayView name) const;
    // The value of each field of the name, separately (Set-Cookie needs this).
    QList<QByteArray> values(QByteArrayView name) const;
    // True when the comma-separated list of the name holds `token` (ignoring case),
    // e.g. hasToken("Connection", "close").
    bool hasToken(QByteArrayView name, QByteArrayView token) const;

    const std::vector<Entry>& entries() const noexcept { return entries_; }
    auto begin() const noexcept { return entries_.begin(); }
    auto end() const noexcept { return entries_.end(); }
    qsizetype size() const noexcept { return qsizetype(entries_.size()); }
    bool isEmpty() const noexcept { return entries_.empty(); }

    friend bool operator==(const HttpHeaders&, const HttpHeaders&) = default;

  private:
    std::vector<Entry> entries_;
};

}  // namespace tunora
