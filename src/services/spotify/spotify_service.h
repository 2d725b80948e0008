#pragma once

// SpotifyService: the catalogue service's Web API as the playlist import
// needs it. An application access token by the client-credentials grant,
// cached in the "SPOTIFY_TOKEN" box, and the tracks of a playlist or an
// album, page by page. No user signs in.
//
// Token cache, the box "SPOTIFY_TOKEN" (opened on first use):
//   "access_token"  the last token received (text)
//   "expiry"        local date-time at which it expires, zone-less ISO 8601:
//                   yyyy-MM-ddTHH:mm:ss.mmm, then three more digits of
//                   microseconds when these are not zero
// A token is used until the very moment of its expiry. An "expiry" that
// does not read as that form counts as passed.
//
// Requests, each awaited before the next:
//   token      POST tokenUrl, "Authorization: Basic base64(id:secret)",
//              form body grant_type=client_credentials
//   playlist   GET baseUrl/playlists/<id>                          (its name)
//   page       GET baseUrl/playlists/<id>/tracks?limit=100&offset=<n>
//   album      GET baseUrl/albums/<id>                 (name, first tracks)
//   page       GET baseUrl/albums/<id>/tracks?offset=<n>&limit=50
// each with "Authorization: Bearer <token>" and "Accept: application/json".
// Only a 200 answer counts. The id is sent as one percent-encoded path
// segment, so text taken from a link can never reach another resource.
//
// Secrets: the client secret and the tokens never reach a log line or an
// error text. Failures are logged under "spotifyAPI" with the request's
// address (which holds neither) and never shown.
//
// Error contract: only getAccessTokenCC() fails, with CatalogueError:
// "Failed to get access token" for a refused, failed or unreadable token
// request (the cache is left as it was), kNoCredentials before anything is
// asked when the build has no client id or secret; the store's errors of
// its box open and writes pass through. The listings never fail: they
// answer with what they could collect.

#include "platform/async/task.h"
#include "platform/core/error.h"
#include "platform/http/http_client.h"
#include "platform/value/value.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

namespace tunora::services {

class CatalogueError : public Error {
  public:
    using Error::Error;
};

// The connection to the catalogue service: the application's credentials
// and the two addresses. All of it is build configuration.
struct SpotifyConfig {
    QString clientId;
    QString clientSecret;
    QUrl baseUrl;  // the Web API's base, path ending in "/v1"
    QUrl tokenUrl;

    // The build's values; "/v1" is appended to a base that lacks it.
    static SpotifyConfig fromBuild();
    // The Web API base of a base address: "/v1" appended unless it ends so.
    static QUrl webApiBase(QString base);
    bool hasCredentials() const { return !clientId.isEmpty() && !clientSecret.isEmpty(); }
};

// The current time as epoch microseconds; the token's expiry is written in
// the local time of that instant.
using MicrosClock = std::function<std::int64_t()>;
std::int64_t systemMicros();

// The expiry text of an instant (epoch µs) in local time, and back.
QString expiryText(std::int64_t epochMicros);
std::optional<std::int64_t> parseExpiry(const QString& text);

struct SpotifyOptions {
    MicrosClock clock = systemMicros;
};

class SpotifyService {
  public:
    using Options = SpotifyOptions;

    // The failure of getAccessTokenCC() when the build has no credentials.
    static const QString kNoCredentials;

    explicit SpotifyService(SpotifyConfig config, Options options = {});

    const QString& clientId() const { return config_.clientId; }
    const QUrl& baseUrl() const { return config_.baseUrl; }
    const QString& playlistsPath() const { return playlistsPath_; }

    // A token that is valid now: the cached one, else a new one, cached.
    Task<QString> getAccessTokenCC();

    // {"tracks": the playlist's items as the catalogue sent them, in order;
    //  "playlistName": its name, "Liked" when the details request fails or
    //  holds no text "name"}.
    Task<Map> getAllTracksOfPlaylist(QString token, QString id);
    // {"tracks": the page's items, "total": the playlist's item count}, or an
    // empty map for a failed page.
    Task<Map> getHundredTracksOfPlaylist(QString token, QString id, int offset);
    // {"tracks": [{"name", "artists"}] in album order; "playlistName": the
    //  album's name}. A failed album request or an answer of the wrong shape
    // gives no tracks and the empty name.
    Task<Map> getAllAlbumTracks(QString token, QString id);
    // The page's tracks in the album listing's shape; empty for a failure.
    Task<List> get50AlbumTracks(QString token, QString id, int offset);

  private:
    // The JSON of a GET of baseUrl + path (+ query) with the bearer token;
    // nothing for an answer other than 200, logged as `failureLine`, the
    // address, the status and the body. Transfer and JSON errors pass on.
    Task<std::optional<Value>> getJson(QString token, QString path, QString query,
                                       QString failureLine);
    QString segment(const QString& id) const;

    SpotifyConfig config_;
    Options options_;
    QString playlistsPath_;
    HttpClient http_;
};

}  // namespace tunora::services
