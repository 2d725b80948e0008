/*
 * Plays the catalogue's token endpoint and Web API on two loopback servers. A test builds items
 * with the free functions, registers them as a playlist or album, and gives config() to the client
 * under test. Fixed answers are written to JSON when registered, while the track lists are cut
 * into pages for each request from its query. The offsets asked for can be read back afterwards.
 */
#include "support/catalogue_fakes.h"

#include "platform/json/json.h"

#include <QUrlQuery>

#include <algorithm>

namespace tunora::services::test {

using namespace Qt::Literals::StringLiterals;
using tunora::test::FakeRoute;

namespace {

HttpHeaders jsonHeaders() {
    return HttpHeaders{{"Content-Type", "application/json; charset=utf-8"}};
}

// Ids are derived from names, so the same name gives the same artist id wherever it appears.
List artistsOf(const QStringList& names) {
    List artists;
    for (const QString& name : names) {
        artists.append(
            Map{{u"external_urls"_s, Map{{u"spotify"_s, u"https://open.example/artist"_s}}},
                {u"id"_s, u"artist-"_s + name},
                {u"name"_s, name},
                {u"type"_s, u"artist"_s}});
    }
    return artists;
}

// The items [offset, offset + limit) of `items`, in the catalogue's paging
// envelope.
Value pageOf(const List& items, const HttpServerRequest& request, int defaultLimit) {
    // A missing offset reads as 0, which is the first page. A missing limit would read as 0 too
    // and give an empty page, hence the `ok` check and the default.
    const QUrlQuery query = request.query();
    const int offset = query.queryItemValue(u"offset"_s).toInt();
    bool ok = false;
    int limit = query.queryItemValue(u"limit"_s).toInt(&ok);
    if (!ok) {
        limit = defaultLimit;
    }
    List page;
    // With 120 items, offset 100 and limit 50 this yields items 100 to 119; an offset past the end
    // yields an empty page.
    for (qsizetype i = offset; i < std::min<qsizetype>(items.size(), offset + limit); ++i) {
        page.append(items[i]);
    }
    // `next` is null on every page, so a client has to find the remaining pages from `offset` and
    // `total`, which counts the whole list and not the page.
    return Map{{u"href"_s, u"https://api.example/v1"_s + request.path},
               {u"items"_s, page},
               {u"limit"_s, limit},
               {u"next"_s, nullptr},
               {u"offset"_s, offset},
               {u"previous"_s, nullptr},
               {u"total"_s, items.size()}};
}

// `items` is taken by value so that the coroutine owns its copy across the suspension. `request`
// and `responder` are references and must outlive the task.
Task<> answerPage(List items, int defaultLimit, const HttpServerRequest& request,
                  HttpResponder& responder) {
    QByteArray body = writeJson(pageOf(items, request, defaultLimit));
    co_await responder.send(200, jsonHeaders(), std::move(body));
}

FakeRoute pagedRoute(const List& items, int defaultLimit) {
    FakeRoute route;
    // Captures a copy of the list, so the route keeps serving the items as they were at
    // registration.
    route.handler = [items, defaultLimit](const HttpServerRequest& request,
                                          HttpResponder& responder) {
        return answerPage(items, defaultLimit, request, responder);
    };
    return route;
}

}  // namespace

// The track sits one level down, under "track", beside the item's own fields. Its id comes from
// the name, so two items with the same name share a track id.
Value playlistItem(const QString& name, const QStringList& artists) {
    const Map track{{u"album"_s, Map{{u"name"_s, name + u" (album)"_s}, {u"type"_s, u"album"_s}}},
                    {u"artists"_s, artistsOf(artists)},
                    {u"duration_ms"_s, 215000},
                    {u"id"_s, u"track-"_s + name},
                    {u"is_local"_s, false},
                    {u"name"_s, name},
                    {u"type"_s, u"track"_s}};
    return Map{{u"added_at"_s, u"2024-05-01T10:00:00Z"_s},
               {u"added_by"_s, Map{{u"id"_s, u"someone"_s}}},
               {u"is_local"_s, false},
               {u"primary_color"_s, nullptr},
               {u"track"_s, track}};
}

// The entry stays in the list with a null "track", so it still counts towards `total` and takes up
// an offset.
Value removedPlaylistItem() {
    return Map{{u"added_at"_s, u"2019-01-01T00:00:00Z"_s},
               {u"is_local"_s, false},
               {u"primary_color"_s, nullptr},
               {u"track"_s, nullptr}};
}

// Unlike a playlist item, the track stands directly in the list, without a wrapper and without an
// "album" of its own.
Value albumTrack(const QString& name, const QStringList& artists) {
    return Map{
        {u"artists"_s, artistsOf(artists)}, {u"disc_number"_s, 1}, {u"duration_ms"_s, 180000},
        {u"id"_s, u"track-"_s + name},      {u"name"_s, name},     {u"type"_s, u"track"_s}};
}

// The API address already ends in /v1, the prefix that answerApi() puts before its paths; the two
// must agree.
SpotifyConfig CatalogueFakes::config() const {
    return {QString::fromLatin1(kClientId), QString::fromLatin1(kClientSecret), api.url(u"/v1"_s),
            tokens.url(u"/api/token"_s)};
}

void CatalogueFakes::answerToken(const QString& token, int expiresIn) {
    const Value body = Map{
        {u"access_token"_s, token}, {u"token_type"_s, u"Bearer"_s}, {u"expires_in"_s, expiresIn}};
    tokens.on("POST", u"/api/token"_s,
              FakeRoute{.headers = jsonHeaders(), .body = writeJson(body)});
}

void CatalogueFakes::refuseToken(int status) {
    tokens.on(
        "POST", u"/api/token"_s,
        FakeRoute{.status = status,
                  .headers = jsonHeaders(),
                  .body = R"({"error":"invalid_client","error_description":"Invalid client"})"});
}

// Hands back the registered route by reference, so a test can go on to adjust it.
FakeRoute& CatalogueFakes::answerApi(const QString& path, const Value& body, int status) {
    return api.on("GET", u"/v1"_s + path,
                  FakeRoute{.status = status, .headers = jsonHeaders(), .body = writeJson(body)});
}

void CatalogueFakes::servePlaylist(const QString& id, const QString& name, const List& items) {
    // Tests for null, not for empty: a null name leaves the playlist's own address without a
    // route, while "" serves a playlist with an empty name. The track pages are served either way.
    if (!name.isNull()) {
        answerApi(u"/playlists/"_s + id, Map{{u"collaborative"_s, false},
                                             {u"id"_s, id},
                                             {u"name"_s, name},
                                             {u"type"_s, u"playlist"_s}});
    }
    api.on("GET", u"/v1/playlists/"_s + id + u"/tracks"_s, pagedRoute(items, 100));
}

void CatalogueFakes::serveAlbum(const QString& id, const QString& name, const List& tracks) {
    // The album carries at most 50 tracks but reports the full total. Of 70 tracks, the last 20
    // are only to be had from the /tracks route, starting at offset 50.
    List first;
    for (qsizetype i = 0; i < std::min<qsizetype>(tracks.size(), 50); ++i) {
        first.append(tracks[i]);
    }
    answerApi(u"/albums/"_s + id, Map{{u"album_type"_s, u"album"_s},
                                      {u"id"_s, id},
                                      {u"name"_s, name},
                                      {u"total_tracks"_s, tracks.size()},
                                      {u"tracks"_s, Map{{u"items"_s, first},
                                                        {u"limit"_s, 50},
                                                        {u"offset"_s, 0},
                                                        {u"total"_s, tracks.size()}}},
                                      {u"type"_s, u"album"_s}});
    // Without a limit in the query this route gives 20 tracks a page, fewer than the 50 inside the
    // album.
    api.on("GET", u"/v1/albums/"_s + id + u"/tracks"_s, pagedRoute(tracks, 20));
}

// A request without an offset is listed as 0, the same as one that asks for offset 0.
std::vector<int> CatalogueFakes::offsetsAskedOf(const QString& path) const {
    std::vector<int> offsets;
    for (const auto& request : api.requestsTo(u"/v1"_s + path)) {
        offsets.push_back(
            QUrlQuery(QString::fromLatin1(request.query)).queryItemValue(u"offset"_s).toInt());
    }
    return offsets;
}

}  // namespace tunora::services::test
