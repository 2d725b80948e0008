/*
 * Asks the service for pages, queues and song details and turns the answers into sections, rows
 * and headers. An operation fills a request body, sends it through the client and gives the answer
 * to a parser, which finds the renderer in use and passes its entries to handleOuterContents() for
 * whole sections or handleContents() for rows. browse() and browseContinuation() call each other
 * to fetch further pages, with `limit` falling by one per page. References taken from an answer
 * point into it, so it is held in a local while it is read. Errors reach the caller, except in
 * getNextSongList().
 */
#include "devuduv/mixins/browsing.h"

#include "devuduv/devuduv.h"
#include "devuduv/helpers/helpers.h"

#include <QRandomGenerator>

#include <algorithm>

namespace tunora::devuduv {

using namespace Qt::Literals::StringLiterals;

namespace {

// The browse body of the home feed, for calls given none.
Map bodyOrHome(const Value& body) { return body.isNull() ? Map{{u"browseId"_s, u"FEmusic_home"_s}} : body.toMap(); }

// The renderer inside a page's header object.
const Value& headerRenderer(const Value& header) {
    // The kinds are tried in this order and the first one present is taken, so the order decides
    // should a header hold two of them.
    for (const QString& kind :
         {u"musicDetailHeaderRenderer"_s, u"musicImmersiveHeaderRenderer"_s, u"musicResponsiveHeaderRenderer"_s,
          u"musicVisualHeaderRenderer"_s, u"musicHeaderRenderer"_s}) {
        if (const Value& renderer = header[kind]; !renderer.isNull()) {
            return renderer;
        }
    }
    // An editable playlist wraps its real header one level deeper. That inner header may itself
    // wrap a musicResponsiveHeaderRenderer; without one, the inner header is returned as it is.
    // When the wrapper is missing, both lookups stay null and the throw below is reached.
    const Value& editable = nav(header, {u"musicEditablePlaylistDetailHeaderRenderer"_s, u"header"_s});
    const Value& renderer = orElse(nav(editable, {u"musicResponsiveHeaderRenderer"_s}), editable);
    if (renderer.isNull()) {
        throw ProgramError(QStringLiteral("A page header of no known kind"));
    }
    return renderer;
}

// A first page: its header, chips, continuation and the sections that hold
// items.
BrowseResult parseBrowsePage(const Value& answer) {
    BrowseResult result;
    const Value& contents = answer[u"contents"_s];
    // A two-column page may carry its header as the first entry of its first tab instead of under
    // "header". The lambda names its return type because orElse() passes on a reference: a lambda
    // returning a copy would leave that reference dangling.
    const Value& header = orElse(answer[u"header"_s], [&]() -> const Value& {
        return nav(contents, {u"twoColumnBrowseResultsRenderer"_s, u"tabs"_s, 0, u"tabRenderer"_s, u"content"_s,
                              u"sectionListRenderer"_s, u"contents"_s, 0});
    });
    // A page without a header is accepted and its result has no "header" entry.
    if (!header.isNull()) {
        // Null unless the page is an editable playlist with an edit header; it is handed on beside
        // the ordinary header.
        const Value& editHeader = nav(header, {u"musicEditablePlaylistDetailHeaderRenderer"_s, u"editHeader"_s,
                                               u"musicPlaylistEditHeaderRenderer"_s});
        result.insert(u"header"_s, handlePageHeader(headerRenderer(header), editHeader));
    }
    // Without contents there is nothing to page through, so the result gets an empty section list
    // and no continuation.
    if (contents.isNull()) {
        result.insert(u"sections"_s, List());
        return result;
    }

    // The section list sits in the first tab of a one-column page, or in the secondary column of a
    // two-column page, whose first tab was read for the header above.
    const Value& sectionList = orElse(nav(contents, {u"singleColumnBrowseResultsRenderer"_s, u"tabs"_s, 0,
                                                     u"tabRenderer"_s, u"content"_s, u"sectionListRenderer"_s}),
                                      [&]() -> const Value& {
                                          return nav(contents, {u"twoColumnBrowseResultsRenderer"_s,
                                                                u"secondaryContents"_s, u"sectionListRenderer"_s});
                                      });
    if (const Value& chips = nav(sectionList, {u"header"_s, u"chipCloudRenderer"_s, u"chips"_s}); !chips.isNull()) {
        result.insert(u"chips"_s, handleChips(chips));
    }
    const Value& shelves = sectionList[u"contents"_s];
    // This also catches a page of neither layout: its section list is null, and so are the
    // contents.
    if (!shelves.isList()) {
        throw ProgramError(QStringLiteral("A browse page's section list without contents"));
    }
    // An empty section list is a page without items, not a malformed one.
    const Value& token = orElse(nextToken(sectionList), [&]() -> const Value& {
        // When the section list names no next page, its first shelf may. The emptiness test has to
        // come first, because position 0 of an empty list throws NavError. A first section that is
        // not a musicShelfRenderer gives null, and so no continuation.
        return shelves.asList().isEmpty() ? Value::null() : nextToken(nav(shelves, {0, u"musicShelfRenderer"_s}));
    });
    // Stored even when null; browse() reads it to decide whether to fetch more.
    result.insert(u"continuation"_s, continuationOf(token));

    List sections;
    // The header was inserted above, so its thumbnails can be passed along here;
    // handleOuterContents() gives them to musicShelfRenderer sections alone.
    for (const Value& section : handleOuterContents(shelves, result.value(u"header"_s)[u"thumbnails"_s])) {
        // Drops sections without rows, among them the empty ones handleOuterContents() makes for
        // kinds it does not know.
        if (!section[u"contents"_s].asList().isEmpty()) {
            sections.append(section);
        }
    }
    result.insert(u"sections"_s, sections);
    return result;
}

// True when an entry of a next page is a shelf rather than a row of one.
bool isShelf(const Value& entry) {
    // Checked here because the entries of a next page arrive unsorted; an entry that is not a map
    // throws rather than passing as a row.
    requireMap(entry, "a continuation's items");
    const Map& map = entry.asMap();
    return map.contains(u"musicCarouselShelfRenderer"_s) || map.contains(u"musicPlaylistShelfRenderer"_s) ||
           map.contains(u"musicShelfRenderer"_s) || map.contains(u"gridRenderer"_s);
}

// A next page: a section list's next sections, or a shelf's next items as a
// section that continues the caller's last one. Empty when the answer
// continues nothing. In the newer form the page does not say which it is:
// items among which is a shelf are sections, anything else continues a shelf.
BrowseResult parseBrowseContinuation(const Value& answer) {
    const Value& continued = answer[u"continuationContents"_s];
    const Value& sectionList = continued[u"sectionListContinuation"_s];
    const Value& shelf = continued[u"musicShelfContinuation"_s];
    const Value& shelfItems = shelf[u"contents"_s];
    // Whichever of the two older forms is present supplies the entries; null here means the answer
    // may be in the newer form.
    const Value& items = orElse(sectionList[u"contents"_s], shelfItems);
    BrowseResult result;
    if (!items.isNull()) {
        if (!shelfItems.isNull()) {
            // The rows are wrapped in a section with nothing but contents, since a shelf's
            // continuation brings no title of its own. The addToLast mark tells the caller that
            // these rows belong to the section it already has.
            result.insert(u"sections"_s, List{SectionMap{{u"contents"_s, handleContents(items)}}});
            result.insert(u"addToLast"_s, true);
        } else {
            result.insert(u"sections"_s, handleOuterContents(items));
        }
        // nextToken() gives null for a null holder, so the form that is absent does no harm here.
        result.insert(u"continuation"_s, continuationOf(orElse(nextToken(sectionList),
                                                               [&]() -> const Value& { return nextToken(shelf); })));
        return result;
    }

    const AppendedItems appended = appendedContinuationItems(answer);
    if (!appended.present) {
        // An empty result has no sections and no continuation, which ends the paging in browse()
        // and browseContinuation().
        return {};
    }
    // One shelf among the entries is enough to read the whole page as sections; a loose row
    // between them then becomes a section without contents. A page with no entries counts as rows.
    if (std::any_of(appended.items.begin(), appended.items.end(), isShelf)) {
        result.insert(u"sections"_s, handleOuterContents(appended.items));
    } else {
        result.insert(u"sections"_s, List{SectionMap{{u"contents"_s, handleContents(appended.items)}}});
        result.insert(u"addToLast"_s, true);
    }
    result.insert(u"continuation"_s, continuationOf(appended.token));
    return result;
}

// Merges browse()'s next page into its first: a shelf's continuation joins
// the last section, anything else comes after the sections.
void mergeNextPage(BrowseResult& result, const BrowseResult& page) {
    // A page that continued nothing has no sections, and the first page stands as it is.
    const Value& pageSections = page.value(u"sections"_s);
    if (pageSections.isNull()) {
        return;
    }
    List sections = result.value(u"sections"_s).toList();
    if (page.value(u"addToLast"_s) == Value(true) && !sections.isEmpty()) {
        List last = sections.at(sections.size() - 1)[u"contents"_s].toList();
        for (const Value& item : pageSections[0][u"contents"_s].toList()) {
            last.append(item);
        }
        return;
    }
    // A shelf's continuation too becomes a section when the first page kept
    // none for it to join.
    for (const Value& section : pageSections.toList()) {
        sections.append(section);
    }
}

// 16 characters of [a-zA-Z0-9_-]: the client playback nonce of a history ping.
QString playbackNonce() {
    // The alphabet has 26 + 26 + 10 + 2 = 64 characters, and bounded(64) gives 0 to 63, so the
    // terminating null is not drawn. A change to the alphabet needs the same change to the bound.
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
    QString nonce;
    nonce.reserve(16);
    for (int i = 0; i < 16; ++i) {
        nonce += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(64)]);
    }
    return nonce;
}

}  // namespace

QString playlistIdTrimmer(const QString& playlistId) {
    // "VLPL12" becomes "PL12", while "PL12" is returned unchanged. The prefix is matched with its
    // case, and once: "VLVL1" gives "VL1".
    return playlistId.startsWith(u"VL") ? playlistId.sliced(2) : playlistId;
}

template <class Client>
Task<BrowseResult> BrowsingMixin<Client>::browse(Value body, QString additionalParams, int limit) {
    // A non-empty additionalParams is a continuation string, so the call is for a later page and
    // `limit` passes on unchanged. browseContinuation() relies on this to come back here for its
    // own next page.
    if (!additionalParams.isEmpty()) {
        co_return co_await browseContinuation(std::move(additionalParams), std::move(body), limit);
    }
    QString endpoint = u"browse"_s;
    // Read from `body` without moving it, as the same body goes with the request for the next page
    // below.
    Map request = bodyOrHome(body);
    const Map answer = co_await client().sendRequest(std::move(endpoint), std::move(request));
    BrowseResult result = parseBrowsePage(answer);
    // `limit` counts pages, this one included. With 3, this call reads the first page and asks
    // browseContinuation() for 2 more; with 1 or less it stops here and leaves the continuation
    // for the caller.
    if (const Value continuation = result.value(u"continuation"_s); limit > 1 && !continuation.isNull()) {
        QString next = continuation.toText();
        const BrowseResult page = co_await browseContinuation(std::move(next), body, limit - 1);
        mergeNextPage(result, page);
        // The caller gets the continuation of the last page fetched, not of the first, so a later
        // request does not repeat pages. It is null once the service has no more.
        result.insert(u"continuation"_s, page.value(u"continuation"_s));
    }
    co_return result;
}

template <class Client>
Task<BrowseResult> BrowsingMixin<Client>::browseContinuation(QString continuation, Value body, int limit) {
    QString endpoint = u"browse"_s;
    Map request = bodyOrHome(body);
    // The continuation travels beside the body as a separate argument; the body still names the
    // page being continued.
    const Map answer = co_await client().sendRequest(std::move(endpoint), std::move(request), std::move(continuation));
    BrowseResult result = parseBrowseContinuation(answer);
    // Held by value, because the entry it comes from is replaced below.
    if (const Value next = result.value(u"continuation"_s); limit > 1 && !next.isNull()) {
        QString params = next.toText();
        // A continuation string is not empty, so browse() sends this straight back here with one
        // page fewer. From browse() with a limit of 3, the limits seen here are 2 and then 1, and
        // the second call fetches nothing further.
        const BrowseResult page = co_await browse(body, std::move(params), limit - 1);
        if (const Value& sections = page.value(u"sections"_s); !sections.isNull()) {
            List own = result.value(u"sections"_s).toList();
            for (const Value& section : sections.toList()) {
                own.append(section);
            }
        }
        result.insert(u"continuation"_s, page.value(u"continuation"_s));
    }
    co_return result;
}

template <class Client>
Task<MoreItemsResult> BrowsingMixin<Client>::getMoreItems(QString continuation) {
    QString endpoint = u"browse"_s;
    // A null body selects the home feed's browseId, whichever list is being continued; what
    // differs between calls is the continuation string.
    Map request = bodyOrHome(Value());
    const Value answer =
        co_await client().sendRequest(std::move(endpoint), std::move(request), std::move(continuation));
    const Value& shelf = nav(answer, {u"continuationContents"_s, u"musicPlaylistShelfContinuation"_s});
    // Without the older playlist form the newer one is read. An answer in neither form gives no
    // items and a null continuation rather than an error.
    if (shelf.isNull()) {
        const AppendedItems appended = appendedContinuationItems(answer);
        co_return MoreItemsResult{{u"items"_s, handleContents(appended.items)},
                                  {u"continuation"_s, continuationOf(appended.token)}};
    }
    const Value& items = shelf[u"contents"_s];
    // A shelf without contents reads as an empty list; its continuation is still looked for.
    co_return MoreItemsResult{{u"items"_s, items.isNull() ? List() : handleContents(items)},
                              {u"continuation"_s, continuationOf(nextToken(shelf))}};
}

template <class Client>
Task<List> BrowsingMixin<Client>::getNextSongList(NextSongListArgs args) {
    // The try spans building the body, the request and the parsing, so a failed request and a
    // malformed answer both end in the empty list at the bottom. A caller cannot tell them from a
    // queue that is really empty.
    try {
        // Either id is enough. Past this point a missing videoId means that playlistId is set.
        if (!args.videoId && !args.playlistId) {
            co_return List();
        }
        Map body;
        // The context goes in first, so that the entries inserted after it win over a context
        // entry of the same name.
        mergeInto(body, client().context());
        body.insert(u"enablePersistentPlaylistPanel"_s, true);
        body.insert(u"isAudioOnly"_s, true);
        body.insert(u"tunerSettingValue"_s, u"AUTOMIX_SETTING_NORMAL"_s);
        QString playlistId = args.playlistId.value_or(QString());
        if (args.videoId) {
            body.insert(u"videoId"_s, *args.videoId);
            if (!args.playlistId) {
                // A video without a playlist asks for the list derived from it: "abc" gives
                // "RDAMVMabc". A given playlist id is kept.
                playlistId = u"RDAMVM"_s + *args.videoId;
            }
            // Sent only for a video that is not started as a radio.
            if (!args.radio) {
                body.insert(
                    u"watchEndpointMusicSupportedConfigs"_s,
                    Map{{u"watchEndpointMusicConfig"_s, Map{{u"hasPersistentPlaylistPanel"_s, true},
                                                            {u"musicVideoType"_s, u"MUSIC_VIDEO_TYPE_ATV"_s}}}});
            }
        }
        // This request takes the id without "VL", where getPlaylistSongs() needs it with the
        // prefix.
        body.insert(u"playlistId"_s, playlistIdTrimmer(playlistId));
        if (args.radio) {
            body.insert(u"params"_s, u"wAEB"_s);
        }
        if (args.params) {
            // Comes after the radio value on purpose: both write "params", and the caller's own
            // value replaces the radio's.
            body.insert(u"params"_s, *args.params);
        }
        QString endpoint = u"next"_s;
        const Value answer = co_await client().sendRequest(std::move(endpoint), std::move(body));
        const Value& rows =
            nav(answer, {u"contents"_s, u"singleColumnMusicWatchNextResultsRenderer"_s, u"tabbedRenderer"_s,
                         u"watchNextTabbedResultsRenderer"_s, u"tabs"_s, 0, u"tabRenderer"_s, u"content"_s,
                         u"musicQueueRenderer"_s, u"content"_s, u"playlistPanelRenderer"_s, u"contents"_s});
        // Null when some key along the path is missing, which falls through to the empty list. A
        // step of the wrong kind throws instead and is caught below, with the same outcome.
        if (!rows.isNull()) {
            co_return handleContents(rows);
        }
    } catch (const std::exception&) {
        // A queue that cannot be read is no queue: the caller plays on without one.
    }
    co_return List();
}

template <class Client>
Task<List> BrowsingMixin<Client>::getPlaylistSongs(QString playlistId) {
    // The reverse of playlistIdTrimmer(): "PL12" becomes "VLPL12", and an id that has the prefix
    // is not given a second one.
    const QString browseId = playlistId.startsWith(u"VL") ? playlistId : u"VL"_s + playlistId;
    QString endpoint = u"browse"_s;
    Map body{{u"browseId"_s, browseId}};
    const Value answer = co_await client().sendRequest(std::move(endpoint), std::move(body));
    const Value& contents = answer[u"contents"_s];
    // The song list is the first section of either layout. The two-column path is walked only when
    // the one-column path gives null; an empty section list throws NavError at position 0.
    const Value& rows = orElse(
        nav(contents, {u"singleColumnBrowseResultsRenderer"_s, u"tabs"_s, 0, u"tabRenderer"_s, u"content"_s,
                       u"sectionListRenderer"_s, u"contents"_s, 0, u"musicPlaylistShelfRenderer"_s, u"contents"_s}),
        [&]() -> const Value& {
            return nav(contents, {u"twoColumnBrowseResultsRenderer"_s, u"secondaryContents"_s, u"sectionListRenderer"_s,
                                  u"contents"_s, 0, u"musicPlaylistShelfRenderer"_s, u"contents"_s});
        });
    // A missing song list is an error here, unlike in getNextSongList(), so that a changed page is
    // not taken for an empty playlist. Only the rows of this first answer are returned; no
    // continuation is followed.
    if (rows.isNull()) {
        throw ProgramError(QStringLiteral("A playlist page without its song list"));
    }
    co_return handleContents(rows);
}

template <class Client>
Task<std::optional<ItemMap>> BrowsingMixin<Client>::getSongDetails(QString videoId) {
    QString endpoint = u"player"_s;
    Map body{{u"videoId"_s, videoId}};
    const Value answer = co_await client().sendRequest(std::move(endpoint), std::move(body));
    const Value& details = answer[u"videoDetails"_s];
    // An answer without details for the video gives nullopt, not an error, so callers have to test
    // the result.
    if (!details.isMap()) {
        co_return std::nullopt;
    }
    // The values are carried over as the answer holds them: "length" is the service's
    // lengthSeconds unformatted, and "subtitle" is the author.
    co_return ItemMap{
        {u"videoId"_s, details[u"videoId"_s]},
        {u"channelId"_s, details[u"channelId"_s]},
        {u"title"_s, details[u"title"_s]},
        {u"subtitle"_s, details[u"author"_s]},
        {u"length"_s, details[u"lengthSeconds"_s]},
        {u"viewCount"_s, details[u"viewCount"_s]},
        // Null without artwork, like every other key this answer lacks.
        {u"thumbnails"_s, nav(details, {u"thumbnail"_s, u"thumbnails"_s})},
        {u"type"_s, itemCategory(details[u"musicVideoType"_s])},
    };
}

template <class Client>
Task<> BrowsingMixin<Client>::addYoutubeHistory(QString videoId) {
    // A reference, not a copy: the timestamp set below has to stay in the client.
    YTClient& core = client();
    // The clock is read only while the timestamp is unset; later pings reuse the stored one. Its
    // value is the day number of yesterday, so on day 19675 it is 19674.
    if (!core.signatureTimestamp_) {
        core.signatureTimestamp_ = getDatestamp() - 1;
    }
    Map body{{u"playbackContext"_s,
              Map{{u"contentPlaybackContext"_s, Map{{u"signatureTimestamp"_s, *core.signatureTimestamp_}}}}},
             {u"video_id"_s, videoId}};
    QString endpoint = u"player"_s;
    // The first of two requests: the player answer supplies the address that the second one calls.
    const Value answer = co_await core.post(std::move(endpoint), std::move(body), {}, YTClient::Purpose::ping);
    // An empty answer ends the ping quietly, before the stricter check on the tracking address.
    if (answer.toMap().isEmpty()) {
        co_return;
    }
    // An answer without the tracking address ends the ping with an error;
    // the caller does not wait for it.
    const Value& tracking = nav(answer, {u"playbackTracking"_s, u"videostatsPlaybackUrl"_s, u"baseUrl"_s});
    if (!tracking.isText()) {
        throw ProgramError(QStringLiteral("A player answer without its tracking address"));
    }
    // The additions begin with "&", so they extend a query that the address must already have. A
    // new nonce is drawn for each ping.
    QString url = tracking.toText() + u"&ver=2&c=WEB_REMIX&cpn="_s + playbackNonce();
    HttpHeaders headers = core.headers();
    // The answer is not read; the request itself is the ping.
    co_await core.get(std::move(url), std::move(headers), YTClient::Purpose::ping);
}

template <class Client>
std::int64_t BrowsingMixin<Client>::getDatestamp() const {
    // The integer division counts whole days since the epoch, in UTC: 1700000000000 ms / 86400000
    // gives 19675. The time comes from the service's clock rather than straight from the system,
    // so whatever clock is set there decides the day.
    constexpr std::int64_t kMillisPerDay = 24 * 60 * 60 * 1000;
    return client().service().clock().toMSecsSinceEpoch() / kMillisPerDay;
}

// The member bodies live in this source file, and devuduv.h declares this instantiation extern, so
// other sources link against the code made here. It has to stay below the member definitions: a
// member defined after it would not be instantiated by it.
template class BrowsingMixin<DEVuduv>;

// Makes one section per entry, in the same order. The kinds are tried one after another and the
// first renderer present decides; `thumbnails` reaches musicShelfRenderer sections and no others.
List handleOuterContents(const Value& contents, const Value& thumbnails) {
    const List& entries = contents.asList();
    List sections;
    sections.reserve(entries.size());
    for (const Value& entry : entries) {
        requireMap(entry, "a section list");
        if (const Value& carousel = entry["musicCarouselShelfRenderer"_key]; !carousel.isNull()) {
            sections.append(handleMusicCarouselShelfRenderer(carousel));
        } else if (const Value& playlist = entry["musicPlaylistShelfRenderer"_key]; !playlist.isNull()) {
            sections.append(handleMusicPlaylistShelfRenderer(playlist));
        } else if (const Value& shelf = entry["musicShelfRenderer"_key]; !shelf.isNull()) {
            sections.append(handleMusicShelfRenderer(shelf, thumbnails));
        } else if (const Value& grid = entry["gridRenderer"_key]; !grid.isNull()) {
            sections.append(handleGridRenderer(grid));
        } else {
            // An unknown kind becomes a section with no rows instead of an error, so a new kind of
            // section does not fail the page. parseBrowsePage() drops such sections, while
            // parseBrowseContinuation() passes them on.
            sections.append(SectionMap{{"contents"_key, List()}});
        }
    }
    return sections;
}

SectionMap handleMusicCarouselShelfRenderer(const Value& renderer) {
    // The header is required, because the title and the thumbnails both come from it; a carousel
    // without one throws.
    const Value& header = nav(renderer, path<"header", "musicCarouselShelfBasicHeaderRenderer">());
    if (header.isNull()) {
        throw ProgramError(QStringLiteral("A carousel without musicCarouselShelfBasicHeaderRenderer"));
    }
    SectionMap section = handleHeader(header);

    QString viewType = u"ROW"_s;
    if (const Value& perColumn = renderer["numItemsPerColumn"_key]; !perColumn.isNull()) {
        bool ok = false;
        // The count is expected as text. A value of another kind leaves `ok` false and so throws,
        // as does text that is not a whole number, such as "" or "4x".
        const qlonglong n = perColumn.isText() ? perColumn.toText().toLongLong(&ok) : 0;
        if (!ok) {
            throw ProgramError(QStringLiteral("numItemsPerColumn is not a whole number: %1")
                                   .arg(perColumn.isText() ? perColumn.toText() : perColumn.typeName()));
        }
        // "4" and above give COLUMN, "3" and below ROW; a carousel without the count keeps ROW.
        if (n >= 4) {
            viewType = u"COLUMN"_s;
        }
    }
    section.insert("viewType"_key, viewType);
    // Inserted after handleHeader() has removed its nulls, so a header without artwork leaves a
    // null entry here rather than no entry.
    section.insert("thumbnails"_key,
                   nav(header, path<"thumbnail", "musicThumbnailRenderer", "thumbnail", "thumbnails">()));
    const Value& contents = renderer["contents"_key];
    // A carousel without contents gets an empty list, so readers of the section can take
    // "contents" as a list, as parseBrowsePage() does.
    section.insert("contents"_key, contents.isNull() ? List() : handleContents(contents));
    return section;
}

Map handleHeader(const Value& header) {
    // Stays null when the header has no button, and removeNulls() then takes the entry out.
    Value trailing;
    if (const Value& more = header["moreContentButton"_key]; !more.isNull()) {
        const Value& button = more["buttonRenderer"_key];
        // A button that leads to a playlist to play wins over one that opens a page. "playable"
        // records which of the two "endpoint" holds, since both are stored under that one key.
        const Value& playlist = nav(button, path<"navigationEndpoint", "watchPlaylistEndpoint">());
        trailing = Map{{"text"_key, nav(button, path<"text", "runs", 0, "text">())},
                       {"playable"_key, !playlist.isNull()},
                       {"endpoint"_key,
                        playlist.isNull() ? nav(button, path<"navigationEndpoint", "browseEndpoint">()) : playlist}};
    }
    Map part{{"title"_key, nav(header, path<"title", "runs", 0, "text">())},
             {"strapline"_key, nav(header, path<"strapline", "runs", 0, "text">())},
             {"trailing"_key, trailing}};
    // Missing titles and straplines are left out rather than stored as null. Only this level is
    // cleaned: a null text or endpoint inside "trailing" stays.
    removeNulls(part);
    return part;
}

List handleChips(const Value& chips) {
    const List& entries = chips.asList();
    List out;
    out.reserve(entries.size());
    for (const Value& entry : entries) {
        requireMap(entry, "a chip cloud");
        // A chip of another kind fails the whole list here, where an unknown section in
        // handleOuterContents() is let through.
        const Value& chip = entry["chipCloudChipRenderer"_key];
        if (chip.isNull()) {
            throw ProgramError(QStringLiteral("A chip without chipCloudChipRenderer"));
        }
        const Value& selected = chip["isSelected"_key];
        // The service may leave "isSelected" out, which reads as false. A missing title or
        // endpoint stays in the chip as null.
        out.append(ChipMap{{"title"_key, nav(chip, path<"text", "runs", 0, "text">())},
                           {"selected"_key, selected.isNull() ? Value(false) : selected},
                           {"endpoint"_key, nav(chip, path<"navigationEndpoint", "browseEndpoint">())}});
    }
    return out;
}

}  // namespace tunora::devuduv
