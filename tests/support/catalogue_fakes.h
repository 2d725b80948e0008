#pragma once

// Loopback fakes of the catalogue service: a token endpoint and a Web API
// that serves playlists and albums page by page as the catalogue does
// ("offset" and "limit" in the query, "items" and "total" in the answer).

#include "services/spotify/spotify_service.h"
#include "support/fake_http_server.h"

#include <QString>

#include <vector>

namespace tunora::services::test {

// Credentials of the fakes: 32 lowercase hexadecimal digits each.
inline constexpr char kClientId[] = "0123456789abcdef0123456789abcdef";
inline constexpr char kClientSecret[] = "fedcba9876543210fedcba9876543210";

// A playlist item as the catalogue sends it, its track under "track".
Value playlistItem(const QString& name, const QStringList& artists);
// A playlist item whose track is gone from the catalogue.
Value removedPlaylistItem();
// A track of an album page.
Value albumTrack(const QString& name, const QStringList& artists);

class CatalogueFakes {
  public:
    // The fakes' addresses and credentials.
    SpotifyConfig config() const;

    // Answers the token endpoint with this token (status 200), or with an
    // error body and `status`.
    void answerToken(const QString& token, int expiresIn = 3600);
    void refuseToken(int status = 400);

    // GET /v1/playlists/<id> answers {"name": name} (404 without a name);
    // /v1/playlists/<id>/tracks the items by "offset" and "limit".
    void servePlaylist(const QString& id, const QString& name, const List& items);
    // GET /v1/albums/<id> answers the album with its first 50 tracks;
    // /v1/albums/<id>/tracks the tracks by "offset" and "limit".
    void serveAlbum(const QString& id, const QString& name, const List& tracks);
    // Answers GET of the API path (under /v1) with `status` and a JSON body.
    tunora::test::FakeRoute& answerApi(const QString& path, const Value& body, int status = 200);

    // The "offset" of each request to the API path, in order.
    std::vector<int> offsetsAskedOf(const QString& path) const;

    tunora::test::FakeHttpServer tokens;
    tunora::test::FakeHttpServer api;
};

// Closes the token cache's box when it is open (tests share the store).
void closeTokenBox();

}  // namespace tunora::services::test
