/*
 * Fetches playlists and albums from the Spotify catalogue over HTTP and gathers their pages into
 * plain maps. A caller first gets a token from getAccessTokenCC(), which reuses the one in the
 * token box until its expiry and otherwise asks the token endpoint, then passes it to a listing
 * method. Listing requests go through getJson(), which gives nothing for a status other than 200.
 * The page methods log a failure and hand back an empty result, so the gathering methods keep what
 * other pages brought; a token failure reaches the caller as an exception.
 */
#include "services/spotify/spotify_service.h"

#include "larder/larder.h"
#include "platform/core/log.h"
#include "platform/json/json.h"
#include "tunora/build_config.h"

#include <QDateTime>
#include <QRegularExpression>

#include <chrono>
#include <utility>

namespace tunora::services {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kTokenBox = u"SPOTIFY_TOKEN"_s;
const QString kTokenKey = u"access_token"_s;
const QString kExpiryKey = u"expiry"_s;
const QString kTokenFailure = u"Failed to get access token"_s;
// Each page size is both the limit asked for and the step of the offset. If the two differed,
// tracks would be skipped or read twice.
constexpr int kPlaylistPage = 100;
constexpr int kAlbumPage = 50;
// An error page can be long; the log keeps its start.
constexpr qsizetype kLoggedBodyChars = 2000;

const Logger& spotifyLog() {
    static const Logger log("spotifyAPI");
    return log;
}

// A failure of the catalogue: logged, never shown.
void logFailure(const QString& message) { spotifyLog().warning(message); }

// Division rounded down, where C++ rounds towards zero: -1 by 1000 gives -1, not 0. expiryText()
// relies on it to get a remainder from 0 to 999 for times before the epoch too.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The album listing's shape of one catalogue track.
Map trackOf(const Value& track) {
    return Map{{u"name"_s, track[u"name"_s]}, {u"artists"_s, track[u"artists"_s]}};
}

}  // namespace

const QString SpotifyService::kNoCredentials =
    u"Spotify import is not available: this build has no Spotify client credentials"_s;

// Accepts a base with or without the version and trailing slashes: both "api/" and "api/v1/" end
// up as "api/v1". The slashes go first, or "v1/" would not be recognised and would get a second
// "/v1".
QUrl SpotifyConfig::webApiBase(QString base) {
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    if (!base.endsWith(u"/v1"_s)) {
        base += u"/v1"_s;
    }
    return QUrl(base);
}

SpotifyConfig SpotifyConfig::fromBuild() {
    return {QString::fromUtf8(build::kCatalogueClientId),
            QString::fromUtf8(build::kCatalogueClientSecret),
            webApiBase(QString::fromUtf8(build::kCatalogueApiBase)),
            QUrl(QString::fromUtf8(build::kCatalogueTokenUrl))};
}

// Wall-clock time, since an expiry is stored and compared in later runs; a steady clock's readings
// mean nothing across them.
std::int64_t systemMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// The local time with three fraction digits, or six when the time is not a whole number of
// milliseconds: a remainder of 5 after ".250" gives ".250005". parseExpiry() reads both forms.
QString expiryText(std::int64_t epochMicros) {
    const std::int64_t millis = floorDiv(epochMicros, 1000);
    const int micros = int(epochMicros - millis * 1000);
    QString text = QDateTime::fromMSecsSinceEpoch(millis, Qt::LocalTime)
                       .toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
    if (micros != 0) {
        text += u"%1"_s.arg(micros, 3, 10, QLatin1Char('0'));
    }
    return text;
}

std::optional<std::int64_t> parseExpiry(const QString& text) {
    // The pattern ends in \z because $ would also accept a newline after the last digit.
    static const QRegularExpression form(
        u"^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d{1,6}))?\\z"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    // The pattern checks digits only; a February 30 or an hour 25 is refused here.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    const QDateTime local(date, time, Qt::LocalTime);
    if (!local.isValid()) {
        return std::nullopt;
    }
    // Padding on the right turns the digits into microseconds: "25" becomes "250000", a quarter of
    // a second, and a missing fraction becomes "000000".
    const QString fraction = match.captured(7).leftJustified(6, u'0');
    return local.toMSecsSinceEpoch() * 1000 + fraction.toLongLong();
}

SpotifyService::SpotifyService(SpotifyConfig config, Options options)
    : config_(std::move(config)), options_(std::move(options)), playlistsPath_(u"/playlists"_s) {}

Task<QString> SpotifyService::getAccessTokenCC() {
    if (!config_.hasCredentials()) {
        throw CatalogueError(kNoCredentials);
    }
    Task<std::shared_ptr<larder::Box>> opening = larder::Larder().openBox(kTokenBox);
    const std::shared_ptr<larder::Box> box = co_await std::move(opening);

    const Value cached = box->get(kTokenKey);
    const Value expiry = box->get(kExpiryKey);
    // The cached token needs an expiry that parses and lies strictly ahead. With any other pair a
    // new token is fetched, so a damaged entry costs a request rather than an error.
    if (cached.isText() && expiry.isText()) {
        const std::optional<std::int64_t> until = parseExpiry(expiry.toText());
        if (until && options_.clock() < *until) {
            co_return cached.toText();
        }
    }

    const QByteArray credentials =
        (config_.clientId + u':' + config_.clientSecret).toUtf8().toBase64();
    HttpHeaders headers;
    headers.add("Authorization", "Basic " + credentials);
    headers.add("Content-Type", "application/x-www-form-urlencoded");
    std::optional<HttpResponse> response;
    try {
        Task<HttpResponse> sending = http_.send(
            HttpRequest::post(config_.tokenUrl, "grant_type=client_credentials", headers));
        response = co_await std::move(sending);
    } catch (const ProgramError&) {
        // A programming error passes through unchanged; any other failure is logged, leaves the
        // response empty and becomes a CatalogueError below.
        throw;
    } catch (...) {
        logFailure(u"Error in getting spotify access token: "_s +
                   describeException(std::current_exception()));
    }
    if (!response || response->status != 200) {
        throw CatalogueError(kTokenFailure);
    }
    // A 200 answer without a usable token is as good as none: nothing of it
    // is cached.
    QString token;
    std::optional<std::int64_t> lifetime;
    try {
        const Value answer = parseJson(QByteArrayView(response->body));
        if (answer.isMap()) {
            token = answer[u"access_token"_s].textOr();
            lifetime = answer[u"expires_in"_s].integerOrNone();
        }
    } catch (const JsonError&) {
    }
    // Broken JSON ends here too, since the swallowed JsonError leaves the token empty.
    if (token.isEmpty() || !lifetime) {
        logFailure(u"Error in getting spotify access token: an answer without a token"_s);
        throw CatalogueError(kTokenFailure);
    }
    // The token goes first. If the second write fails, an expiry that had already run out stays
    // and the next call fetches again; the reverse order could leave a fresh expiry beside an old
    // token.
    Task<> storeToken = box->put(kTokenKey, token);
    co_await std::move(storeToken);
    // The lifetime is in seconds and the clock in microseconds, so 3600 adds 3600000000.
    const QString until = expiryText(options_.clock() + *lifetime * 1000000);
    Task<> storeExpiry = box->put(kExpiryKey, until);
    co_await std::move(storeExpiry);
    co_return token;
}

// Encodes an id so that it stays one path segment: "a/b" becomes "a%2Fb".
QString SpotifyService::segment(const QString& id) const {
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

Task<std::optional<Value>> SpotifyService::getJson(QString token, QString path, QString query,
                                                   QString failureLine) {
    QUrl url = config_.baseUrl;
    // The ids in `path` are already percent-encoded by segment(). StrictMode takes them as
    // encoded, while the default DecodedMode would escape the percent signs again and turn "%2F"
    // into "%252F".
    url.setPath(url.path() + path, QUrl::StrictMode);
    if (!query.isEmpty()) {
        url.setQuery(query);
    }
    HttpHeaders headers;
    headers.add("Authorization", "Bearer " + token.toUtf8());
    headers.add("Accept", "application/json");
    Task<HttpResponse> sending = http_.send(HttpRequest::get(url, headers));
    const HttpResponse response = co_await std::move(sending);
    if (response.status != 200) {
        logFailure(failureLine + url.toString() + u", returned: "_s +
                   QString::number(response.status) + u"\n"_s +
                   QString::fromUtf8(response.body).left(kLoggedBodyChars));
        co_return std::nullopt;
    }
    co_return parseJson(QByteArrayView(response.body));
}

Task<Map> SpotifyService::getHundredTracksOfPlaylist(QString token, QString id, int offset) {
    try {
        Task<std::optional<Value>> fetch =
            getJson(token, playlistsPath_ + u'/' + segment(id) + u"/tracks"_s,
                    u"limit=%1&offset=%2"_s.arg(kPlaylistPage).arg(offset),
                    u"Error in getHundredTracksOfPlaylist, called: "_s);
        const std::optional<Value> page = co_await std::move(fetch);
        if (page) {
            co_return Map{{u"tracks"_s, (*page)[u"items"_s].toList()},
                          {u"total"_s, (*page)[u"total"_s].toInteger()}};
        }
    } catch (...) {
        logFailure(u"Error in getting spotify playlist tracks: "_s +
                   describeException(std::current_exception()));
    }
    // The empty map has no "total", which getAllTracksOfPlaylist() takes as a single page.
    co_return Map();
}

Task<Map> SpotifyService::getAllTracksOfPlaylist(QString token, QString id) {
    Task<Map> firstPage = getHundredTracksOfPlaylist(token, id, 0);
    const Map first = co_await std::move(firstPage);

    QString name = u"Liked"_s;
    try {
        Task<std::optional<Value>> fetch =
            getJson(token, playlistsPath_ + u'/' + segment(id), {},
                    u"Error in getting the playlist's details, called: "_s);
        const std::optional<Value> details = co_await std::move(fetch);
        if (details && details->isMap() && (*details)[u"name"_s].isText()) {
            name = (*details)[u"name"_s].toText();
        }
    } catch (...) {
        logFailure(u"Error in getting spotify playlist tracks: "_s +
                   describeException(std::current_exception()));
    }

    const std::int64_t total = first.value(u"total"_s).integerOrNone().value_or(kPlaylistPage);
    List tracks;
    const auto collect = [&tracks](const Map& page) {
        const Value& items = page.value(u"tracks"_s);
        // A failed page has no list under "tracks"; it adds nothing, and the later pages are still
        // asked for.
        if (!items.isList()) {
            return;
        }
        for (const Value& item : items.toList()) {
            tracks.append(item);
        }
    };
    collect(first);
    // The first page is already collected, so a total of 250 asks for offsets 100 and 200, and a
    // total up to 100 asks for nothing more.
    for (std::int64_t offset = kPlaylistPage; total > kPlaylistPage && offset <= total;
         offset += kPlaylistPage) {
        Task<Map> nextPage = getHundredTracksOfPlaylist(token, id, int(offset));
        const Map page = co_await std::move(nextPage);
        collect(page);
    }
    co_return Map{{u"tracks"_s, std::move(tracks)}, {u"playlistName"_s, name}};
}

Task<List> SpotifyService::get50AlbumTracks(QString token, QString id, int offset) {
    try {
        Task<std::optional<Value>> fetch =
            getJson(token, u"/albums/"_s + segment(id) + u"/tracks"_s,
                    u"offset=%1&limit=%2"_s.arg(offset).arg(kAlbumPage),
                    u"Error in get50AlbumTracks, called: "_s);
        const std::optional<Value> page = co_await std::move(fetch);
        List tracks;
        if (page) {
            for (const Value& track : (*page)[u"items"_s].toList()) {
                tracks.append(trackOf(track));
            }
        }
        co_return tracks;
    } catch (...) {
        logFailure(u"Error in getting spotify album tracks: "_s +
                   describeException(std::current_exception()));
    }
    co_return List();
}

Task<Map> SpotifyService::getAllAlbumTracks(QString token, QString id) {
    List tracks;
    QString name;
    try {
        Task<std::optional<Value>> fetch = getJson(token, u"/albums/"_s + segment(id), {},
                                                   u"Error in getAllAlbumTracks, called: "_s);
        const std::optional<Value> album = co_await std::move(fetch);
        if (album) {
            const std::int64_t total = (*album)[u"total_tracks"_s].toInteger();
            name = (*album)[u"name"_s].toText();
            for (const Value& track : (*album)[u"tracks"_s][u"items"_s].toList()) {
                tracks.append(trackOf(track));
            }
            // The album answer itself is taken to hold the first 50 tracks, so a total of 120 asks
            // for offsets 50 and 100.
            for (std::int64_t offset = kAlbumPage; total > kAlbumPage && offset <= total;
                 offset += kAlbumPage) {
                Task<List> nextPage = get50AlbumTracks(token, id, int(offset));
                const List page = co_await std::move(nextPage);
                for (const Value& track : page) {
                    tracks.append(track);
                }
            }
        }
    } catch (...) {
        logFailure(u"Error in getting spotify album tracks: "_s +
                   describeException(std::current_exception()));
        // An exception drops the tracks and name gathered so far, so the caller gets an empty
        // album. A failed further page does not lead here, because get50AlbumTracks() catches its
        // own failures and gives an empty list.
        tracks = List();
        name.clear();
    }
    co_return Map{{u"tracks"_s, std::move(tracks)}, {u"playlistName"_s, name}};
}

}  // namespace tunora::services
