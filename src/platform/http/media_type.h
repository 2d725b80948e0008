#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tunora {

// A parsed Content-Type (RFC 9110 §8.3.1):
//
//   media-type = type "/" subtype *( OWS ";" OWS parameter )
//   parameter  = name "=" ( token / quoted-string )
//
// Type, subtype and parameter names are folded to lower case; values are kept
// as written, a quoted value unquoted and unescaped. A malformed parameter is
// skipped, as a lenient reader must; a malformed type/subtype makes the whole
// value unparseable.
struct MediaType {
    QString type;
    QString subtype;
    std::vector<std::pair<QString, QString>> parameters;

    static std::optional<MediaType> parse(QByteArrayView text);

    // "type/subtype".
    QString essence() const { return type + QLatin1Char('/') + subtype; }
    // The value of a parameter (name compared ignoring case), if present.
    std::optional<QString> parameter(QStringView name) const;
    // application/json, or any structured-syntax "+json" subtype.
    bool isJson() const;
};

// Decodes a body to text by the charset of its Content-Type. Without a charset,
// JSON is UTF-8 and everything else Latin-1; an unknown charset reads as
// Latin-1, which maps every byte and so loses nothing.
QString decodeHttpText(QByteArrayView body, QByteArrayView contentType);

}  // namespace tunora
