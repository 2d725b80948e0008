/*
 * Asks LRCLIB for a song and turns its JSON records into Lyrics. The full lookup tries the exact
 * request first and turns to the search when that fails or brings no synced lyrics; the search
 * results are ranked by fuzzy comparison of their joined song texts. Both routes share the URL
 * builder, the GET with its status check and the record reader. A record without plain lyrics
 * fails the exact route but gets a placeholder text in the search.
 */
#include "services/lyrics/lrcnet_api.h"

#include "platform/core/log.h"
#include "platform/fuzzy/fuzzy.h"
#include "platform/http/http_client.h"
#include "platform/json/json.h"
#include "platform/value/value.h"
#include "tunora/build_config.h"

#include <QStringList>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace tunora::services {

namespace {

const Logger& log() {
    static const Logger logger("LRCNetAPI");
    return logger;
}

const QString kFailed = u"Failed to get lyrics"_s;

// A value as text the way the service's records print it: integers in
// decimal, whole doubles with ".0", other doubles in their shortest form.
QString textForm(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Null: return u"null"_s;
        case ValueKind::Bool: return value.toBool() ? u"true"_s : u"false"_s;
        case ValueKind::Integer: return QString::number(value.toInteger());
        case ValueKind::Double: {
            const double d = value.toDouble();
            // A whole 245.0 gives "245.0" and 245.5 gives "245.5". The finite test comes first
            // because infinity equals its own floor and would pass as whole; from 1e21 on, the
            // shortest form avoids a long run of digits.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e21) {
                return QString::number(d, 'f', 0) + u".0"_s;
            }
            return QString::number(d, 'g', QLocale::FloatingPointShortest);
        }
        case ValueKind::Text: return value.toText();
        default: return writeJsonText(value);
    }
}

QString requiredText(const Value& record, const char* key) {
    const Value& value = record[key];
    if (!value.isText()) {
        throw LyricsError(u"A lyrics record has no text \""_s + QString::fromLatin1(key) + u"\""_s);
    }
    return value.toText();
}

// A value of another kind counts as absent here, where requiredText() would throw.
std::optional<QString> optionalText(const Value& record, const char* key) {
    const Value& value = record[key];
    if (value.isText()) {
        return value.toText();
    }
    return std::nullopt;
}

// `plainFallback` stands in for a record without plain lyrics; without one
// such a record fails.
Lyrics lyricsOf(const Value& record, const std::optional<QString>& plainFallback) {
    if (!record.isMap()) {
        throw LyricsError(u"A lyrics record is not an object"_s);
    }
    const QString artist = requiredText(record, "artistName");
    const QString title = requiredText(record, "trackName");
    QString plain;
    // Without a fallback, requiredText() is called even though the text may be missing: it then
    // throws the same error as for the other required fields.
    if (record["plainLyrics"].isText() || !plainFallback) {
        plain = requiredText(record, "plainLyrics");
    } else {
        plain = *plainFallback;
    }
    // Several neighbouring arguments are strings, so a swapped pair would still compile. Duration
    // and id go through textForm() because they may come as numbers.
    return Lyrics::make(optionalText(record, "albumName"), artist, textForm(record["duration"]),
                        textForm(record["id"]), plain, optionalText(record, "syncedLyrics"), title);
}

// base + path + "?" + each key and value percent-encoded as a query value,
// so "&", "#", "+" and spaces stay inside their value.
QUrl requestUrl(const LrclibConfig& config, const char* path,
                const std::vector<std::pair<const char*, QString>>& query) {
    // Only the values are encoded, so the keys must be plain query names. A "track_name" of "A &
    // B" becomes track_name=A%20%26%20B, and an empty value still leaves "key=" in the query.
    QByteArray encoded;
    for (const auto& [key, value] : query) {
        if (!encoded.isEmpty()) {
            encoded += '&';
        }
        encoded += key;
        encoded += '=';
        encoded += QUrl::toPercentEncoding(value);
    }
    return QUrl::fromEncoded(config.base.toEncoded() + path + '?' + encoded, QUrl::StrictMode);
}

// The address is taken by value to live in the coroutine frame. The client is only referenced, so
// it must outlive the task.
Task<Value> getJson(HttpClient& http, QUrl url) {
    const HttpResponse response = co_await http.send(HttpRequest::get(std::move(url)));
    if (response.status != 200) {
        throw LyricsError(kFailed);
    }
    // The request is awaited before this block, so a transport error passes through unchanged;
    // only a parsing error is reworded, with the original kept as its cause.
    try {
        // UTF-8, whatever the answer declares.
        co_return parseJson(QByteArrayView(response.body));
    } catch (const Error& error) {
        throw LyricsError(u"LRCLIB answered with something that is not JSON"_s,
                          std::current_exception());
    }
}

}  // namespace

LrclibConfig LrclibConfig::fromBuild() {
    QString base = QString::fromUtf8(build::kLrclibBase);
    // The request path is appended with no separator, so a base without the slash would run into
    // "api/get".
    if (!base.endsWith(u'/')) {
        base += u'/';
    }
    return LrclibConfig{QUrl(base)};
}

QString songText(const std::optional<QString>& title, const std::optional<QString>& artist,
                 const std::optional<QString>& album) {
    QStringList parts;
    // An absent part is skipped, but a present empty one is joined too: title "A", artist "" and
    // album "B" give two spaces between "A" and "B".
    for (const std::optional<QString>* part : {&title, &artist, &album}) {
        if (*part) {
            parts.append(**part);
        }
    }
    return parts.join(u' ');
}

QString songText(const Lyrics& lyrics) {
    return songText(lyrics.title, lyrics.artist, lyrics.album);
}

Task<Lyrics> getLRCNetLyrics(HttpClient& http, const LrclibConfig& config, QString title,
                             QString artist, QString album, QString duration) {
    log().info(u"LRCLibNet by Title/GET: "_s + title);
    const QUrl url = requestUrl(config, "api/get",
                                {{"track_name", title},
                                 {"artist_name", artist},
                                 {"album_name", album},
                                 {"duration", duration}});
    const Value record = co_await getJson(http, url);
    // With no fallback given, an exact record lacking plain lyrics throws LyricsError, which
    // getLRCNetAPILyrics() answers with a search.
    co_return lyricsOf(record, std::nullopt);
}

Task<QList<Lyrics>> searchLRCNetLyrics(HttpClient& http, const LrclibConfig& config,
                                       std::optional<QString> title, std::optional<QString> album,
                                       std::optional<QString> artist) {
    log().info(u"LRCLibNet by Search: "_s + title.value_or(u"null"_s));
    // songText() takes title, artist, album, while the search functions take title, album, artist.
    // The types are the same, so the compiler would not notice a mix-up.
    std::vector<std::pair<const char*, QString>> query{{"q", songText(title, artist, album)}};
    if (artist) {
        query.emplace_back("artist_name", *artist);
    }
    const QUrl url = requestUrl(config, "api/search", query);
    const Value answer = co_await getJson(http, url);
    if (!answer.isList()) {
        throw LyricsError(u"LRCLIB's search answer is not a list"_s);
    }
    QList<Lyrics> results;
    const std::optional<QString> noLyrics = u"No Lyrics Found!"_s;
    // One record that lyricsOf() rejects, such as one without an artist name, fails the whole
    // search. A record merely lacking plain lyrics carries the placeholder as its plain text.
    for (const Value& record : answer.toList()) {
        results.append(lyricsOf(record, noLyrics));
    }
    co_return results;
}

Task<Lyrics> searchSingleLRCNetLyrics(HttpClient& http, const LrclibConfig& config,
                                      std::optional<QString> title, std::optional<QString> album,
                                      std::optional<QString> artist) {
    log().info(u"LRCLibNet by Search Single: "_s + title.value_or(u"null"_s));
    const QList<Lyrics> results = co_await searchLRCNetLyrics(http, config, title, album, artist);
    if (results.isEmpty()) {
        throw LyricsError(kFailed);
    }
    const QString query = songText(title, artist, album);

    // Positions in syncedTexts differ from those in results, so this list maps them back. With
    // synced lyrics at results 1 and 3 it holds {1, 3}, and a best match at position 1 of
    // syncedTexts means results[3].
    QList<qsizetype> syncedIndexes;
    QStringList syncedTexts;
    QStringList allTexts;
    for (qsizetype i = 0; i < results.size(); ++i) {
        allTexts.append(songText(results[i]));
        if (results[i].syncedLyrics) {
            syncedIndexes.append(i);
            syncedTexts.append(allTexts.back());
        }
    }
    // The match is dereferenced without a test, which relies on the list having entries: the check
    // for empty results ensures it here, and the one on syncedTexts does below.
    const Lyrics& best = results[fuzzy::extractOne(query, allTexts)->index];
    if (!syncedTexts.isEmpty()) {
        const Lyrics& bestSynced =
            results[syncedIndexes[fuzzy::extractOne(query, syncedTexts)->index]];
        // The synced match is compared with the overall best, not with the query, so timed lines
        // are preferred only when both look like the same song. A ratio of exactly 80 is enough.
        if (fuzzy::ratio(songText(bestSynced), songText(best)) >= 80) {
            co_return bestSynced;
        }
    }
    co_return best;
}

Task<Lyrics> getLRCNetAPILyrics(HttpClient& http, const LrclibConfig& config,
                                std::optional<QString> title, std::optional<QString> album,
                                std::optional<QString> artist, std::optional<QString> duration) {
    // C++ forbids co_await inside a catch handler, so the exception is stored here and the
    // fallback search runs after the block.
    std::exception_ptr failure;
    try {
        // This throw is caught below, so a missing part leads to the search just as a failed exact
        // request does.
        if (!artist || !album || !duration || !title) {
            throw LyricsError(
                u"Missing title, artist, album or duration for the exact lyrics request"_s);
        }
        const Lyrics exact =
            co_await getLRCNetLyrics(http, config, *title, *artist, *album, *duration);
        if (exact.syncedLyrics) {
            co_return exact;
        }
        const Lyrics found = co_await searchSingleLRCNetLyrics(http, config, title, album, artist);
        // Reached only when the exact record has no synced lyrics. A ratio of exactly 90 is not
        // enough to keep it: the search result is returned instead.
        if (fuzzy::ratio(songText(exact), songText(found)) > 90) {
            co_return exact;
        }
        co_return found;
    } catch (const ProgramError&) {
        // This handler must stay ahead of the catch-all, which would otherwise turn a programming
        // error into a search.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Logged here because the caller gets only the outcome of the search, not the reason the first
    // attempt was given up.
    log().warning(describeException(failure));
    co_return co_await searchSingleLRCNetLyrics(http, config, title, album, artist);
}

}  // namespace tunora::services
