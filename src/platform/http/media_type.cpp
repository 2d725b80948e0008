/*
 * Parses a Content-Type value by eating a view from the front, then picks a body's decoder from
 * the result. The token and quoted-string readers take the caller's view by reference and advance
 * it past what they read, so `text` in the parser is what remains to be read. Decoding a body runs
 * the parser first, then asks the result for its charset and whether it is JSON.
 */
#include "platform/http/media_type.h"

#include "platform/http/http_headers.h"

#include <QStringDecoder>

namespace tunora {

namespace {

// Splits off the leading token of `text`, or returns an empty view.
QByteArrayView takeToken(QByteArrayView& text) {
    qsizetype n = 0;
    while (n < text.size() && isHttpTokenChar(text[n])) {
        ++n;
    }
    const QByteArrayView token = text.first(n);
    text = text.sliced(n);
    return token;
}

// Reads a quoted-string at the front of `text` (which starts with '"').
std::optional<QString> takeQuoted(QByteArrayView& text) {
    // `text` moves only once the closing quote is found; on failure it still starts at the opening
    // one, from which the caller's skip loop tracks the quoting.
    QString out;
    for (qsizetype i = 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            text = text.sliced(i + 1);
            return out;
        }
        if (c == '\\' && i + 1 < text.size()) {
            c = text[++i];
        }
        out += QLatin1Char(c);
    }
    return std::nullopt;  // unterminated
}

}  // namespace

std::optional<MediaType> MediaType::parse(QByteArrayView text) {
    text = trimOws(text);
    MediaType result;
    const QByteArrayView type = takeToken(text);
    if (type.isEmpty() || !text.startsWith('/')) {
        return std::nullopt;
    }
    text = text.sliced(1);
    const QByteArrayView subtype = takeToken(text);
    if (subtype.isEmpty()) {
        return std::nullopt;
    }
    result.type = QString::fromLatin1(type).toLower();
    result.subtype = QString::fromLatin1(subtype).toLower();

    text = trimOws(text);
    while (!text.isEmpty()) {
        if (!text.startsWith(';')) {
            return std::nullopt;  // junk after the subtype
        }
        text = trimOws(text.sliced(1));
        const QByteArrayView name = takeToken(text);
        std::optional<QString> value;
        if (!name.isEmpty() && text.startsWith('=')) {
            text = text.sliced(1);
            if (text.startsWith('"')) {
                value = takeQuoted(text);
            } else {
                value = QString::fromLatin1(takeToken(text));
            }
        }
        // Trims first, so blanks before the next ';' do not spoil the parameter. In `a=b c; d=e`
        // the rest after `b` starts with `c`, so `a` is dropped and `d` kept.
        if (value && (text = trimOws(text), text.isEmpty() || text.startsWith(';'))) {
            result.parameters.emplace_back(QString::fromLatin1(name).toLower(), *value);
            continue;
        }
        // A malformed parameter: skip to the next ';' outside quotes.
        bool quoted = false;
        qsizetype i = 0;
        for (; i < text.size() && (quoted || text[i] != ';'); ++i) {
            if (text[i] == '"') {
                quoted = !quoted;
            } else if (quoted && text[i] == '\\') {
                // May step past the end when a backslash comes last, hence the qMin() below.
                ++i;
            }
        }
        text = text.sliced(qMin(i, text.size()));
    }
    return result;
}

std::optional<QString> MediaType::parameter(QStringView name) const {
    // Repeated names are all stored, in order; the first one wins here.
    for (const auto& [n, v] : parameters) {
        if (n.compare(name, Qt::CaseInsensitive) == 0) {
            return v;
        }
    }
    return std::nullopt;
}

bool MediaType::isJson() const {
    // Compares exactly, as parse() has folded both fields to lower case.
    return type == QLatin1String("application") &&
           (subtype == QLatin1String("json") || subtype.endsWith(QLatin1String("+json")));
}

QString decodeHttpText(QByteArrayView body, QByteArrayView contentType) {
    const std::optional<MediaType> media = MediaType::parse(contentType);
    std::optional<QString> charset = media ? media->parameter(u"charset") : std::nullopt;
    if (!charset && media && media->isJson()) {
        charset = QStringLiteral("utf-8");
    }
    if (charset) {
        // A quoted charset keeps blanks inside its quotes, so they are trimmed before the lookup
        // by name.
        QStringDecoder decoder(charset->trimmed().toLatin1().constData());
        if (decoder.isValid()) {
            return decoder.decode(body);
        }
    }
    return QString::fromLatin1(body);
}

}  // namespace tunora
