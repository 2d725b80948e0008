/*
 * Turns the service's nested renderer objects into flat item, section and header maps.
 * handleContents() sends each entry to the parser for its kind; a parser sets its own keys, then
 * finishItem() lays over them what checkRuns() finds in the runs and the menu, and cleans up.
 * Shelf and grid parsers wrap such item lists as sections, while page headers are read on their
 * own with the same small helpers. Where a value may stand in several places, they are tried in a
 * fixed order. Intermediate values are mostly references into the answer, so it must stay alive
 * while a parser runs.
 */
#include "devuduv/mixins/utils.h"

#include "devuduv/helpers/helpers.h"

#include <QHash>

#include <optional>

namespace tunora::devuduv {

using namespace Qt::Literals::StringLiterals;

namespace {

// X.navigationEndpoint.browseEndpoint…pageType and X.navigationEndpoint
// .watchEndpoint…musicVideoType: what a run or a renderer opens or plays.
const Value& pageType(const Value& x) {
    return nav(x, {u"navigationEndpoint"_s, u"browseEndpoint"_s, u"browseEndpointContextSupportedConfigs"_s,
                   u"browseEndpointContextMusicConfig"_s, u"pageType"_s});
}

const Value& videoType(const Value& x) {
    return nav(x, {u"navigationEndpoint"_s, u"watchEndpoint"_s, u"watchEndpointMusicSupportedConfigs"_s,
                   u"watchEndpointMusicConfig"_s, u"musicVideoType"_s});
}

const Value& browseEndpointOf(const Value& x) { return nav(x, {u"navigationEndpoint"_s, u"browseEndpoint"_s}); }

// Only the first badge is looked at. absentWhenEmpty comes first because the path starts at index
// 0, which an empty list does not have.
bool explicitFrom(const Value& badges) {
    return isText(nav(absentWhenEmpty(badges), {0, u"musicInlineBadgeRenderer"_s, u"icon"_s, u"iconType"_s}),
                  u"MUSIC_EXPLICIT_BADGE");
}

// Width over height: 16/9 (about 1.78) for the one named wide shape, and 1.0 for everything else,
// a missing ratio included.
double aspectRatioOf(const Value& renderer) {
    return isText(renderer[u"aspectRatio"_s], u"MUSIC_TWO_ROW_ITEM_THUMBNAIL_ASPECT_RATIO_RECTANGLE_16_9")
               ? 16.0 / 9.0
               : 1.0;
}

const Value& menuItems(const Value& renderer) { return nav(renderer, {u"menu"_s, u"menuRenderer"_s, u"items"_s}); }

const Value& titleRun(const Value& renderer) { return nav(renderer, {u"title"_s, u"runs"_s, 0}); }

// The type of a card or queue row: the first present of the title run's
// video and page type, then the renderer's page and video type.
const Value& cardType(const Value& renderer, const Value& title) {
    // The fall-through is on null alone. A type that is present but unknown to itemCategory() ends
    // the search and gives null, even if a later place holds a known one.
    const Value* source = &videoType(title);
    if (source->isNull()) source = &pageType(title);
    if (source->isNull()) source = &pageType(renderer);
    if (source->isNull()) source = &videoType(renderer);
    return itemCategory(*source);
}

// Merges what the runs and then the menu items say over the parser's own
// keys, then applies the item clean-up rule.
void finishItem(ItemMap& item, const Value& runs, const Value* menu) {
    // The order decides who wins: if the runs give videoId "a" and the menu gives "b", the item
    // ends with "b". The clean-up has to follow both merges to see the final keys.
    mergeInto(item, checkRuns(runs));
    if (menu) {
        mergeInto(item, checkRuns(*menu));
    }
    removeNothing(item);
}

Map nameAndEndpoint(const Value& name, const Value& endpoint) {
    return Map{{u"name"_s, name}, {u"endpoint"_s, endpoint}};
}

// The null test is needed because handleContents() turns its argument into a list at once. A
// section without contents thus gets an empty list.
List optionalContents(const Value& contents, const Value& thumbnails = {}) {
    return contents.isNull() ? List() : handleContents(contents, thumbnails);
}

}  // namespace

// Maps the service's page and video types to the item types used in the results: both artist page
// types give "ARTIST", and MUSIC_VIDEO_TYPE_ATV gives "SONG". Null, a value that is not text and
// an unknown type all give null. The table is static because the function returns a reference into
// it.
const Value& itemCategory(const Value& serviceValue) {
    static const QHash<QString, Value> table = [] {
        const Value artist = u"ARTIST"_s;
        const Value video = u"VIDEO"_s;
        return QHash<QString, Value>{
            {u"MUSIC_PAGE_TYPE_ARTIST"_s, artist},
            {u"MUSIC_PAGE_TYPE_LIBRARY_ARTIST"_s, artist},
            {u"MUSIC_VIDEO_TYPE_OMV"_s, video},
            {u"MUSIC_VIDEO_TYPE_UGC"_s, video},
            {u"MUSIC_PAGE_TYPE_ALBUM"_s, Value(u"ALBUM"_s)},
            {u"MUSIC_VIDEO_TYPE_ATV"_s, Value(u"SONG"_s)},
            {u"MUSIC_PAGE_TYPE_PLAYLIST"_s, Value(u"PLAYLIST"_s)},
            {u"MUSIC_PAGE_TYPE_NON_MUSIC_AUDIO_TRACK_PAGE"_s, Value(u"EPISODE"_s)},
            {u"MUSIC_PAGE_TYPE_USER_CHANNEL"_s, Value(u"PROFILE"_s)},
        };
    }();
    if (!serviceValue.isText()) {
        return Value::null();
    }
    const auto it = table.constFind(serviceValue.toText());
    return it == table.constEnd() ? Value::null() : *it;
}

// Takes either a list of text runs or a list of menu items and collects what they say about the
// item. An entry goes through three independent checks: its kind, its playlist ids, and its
// history token. Null gives an empty map, so callers may pass a list that is absent.
Map checkRuns(const Value& entries) {
    Map found;
    if (entries.isNull()) {
        return found;
    }
    const List list = entries.toList();
    List artists;  // shared with `found`, so appends show there
    found.insert(u"artists"_s, artists);
    for (const Value& e : list) {
        requireMap(e, "a run or menu list");
        // Text runs carry a page or video type, menu items an icon; the first of the three that is
        // present decides the kind.
        const Value* kind = &kindText(pageType(e));
        if (kind->isNull()) kind = &kindText(videoType(e));
        if (kind->isNull()) kind = &kindText(nav(e, {u"menuServiceItemRenderer"_s, u"icon"_s, u"iconType"_s}));

        if (isText(*kind, u"MUSIC_PAGE_TYPE_ARTIST")) {
            // Each artist run is appended, so an item can have several artists in the order of the
            // runs. An album is a single value, and a later one replaces an earlier one.
            artists.append(nameAndEndpoint(e[u"text"_s], browseEndpointOf(e)));
        } else if (isText(*kind, u"MUSIC_PAGE_TYPE_ALBUM")) {
            found.insert(u"album"_s, nameAndEndpoint(e[u"text"_s], browseEndpointOf(e)));
        } else if (isText(*kind, u"MUSIC_VIDEO_TYPE_OMV") || isText(*kind, u"MUSIC_VIDEO_TYPE_ATV")) {
            // The first such run names the item; later ones fill in only what is still unset.
            if (isUnset(found, u"title"_s)) {
                found.insert(u"title"_s, e[u"text"_s]);
            }
            if (isUnset(found, u"videoId"_s)) {
                found.insert(u"videoId"_s, nav(e, {u"navigationEndpoint"_s, u"watchEndpoint"_s, u"videoId"_s}));
            }
        } else if (isText(*kind, u"QUEUE_PLAY_NEXT")) {
            // The queue entry of a menu repeats the item's video id, which serves when no earlier
            // entry in this list gave one.
            if (isUnset(found, u"videoId"_s)) {
                found.insert(u"videoId"_s, nav(e, {u"menuServiceItemRenderer"_s, u"serviceEndpoint"_s,
                                                   u"queueAddEndpoint"_s, u"queueTarget"_s, u"videoId"_s}));
            }
        }

        // A different renderer from the one `kind` looks into, so it is read on its own: shuffle
        // and radio links are navigation items, not service items.
        const Value& navIcon = kindText(nav(e, {u"menuNavigationItemRenderer"_s, u"icon"_s, u"iconType"_s}));
        const bool shuffle = isText(navIcon, u"MUSIC_SHUFFLE");
        if (shuffle || isText(navIcon, u"MIX")) {
            const QString key = shuffle ? u"playlistId"_s : u"playlistRadioId"_s;
            // The first link of a kind wins. As above for cards, the shuffle id is kept as sent
            // and the radio id goes through withoutRdampl.
            if (isUnset(found, key)) {
                const Value& id = nav(e, {u"menuNavigationItemRenderer"_s, u"navigationEndpoint"_s,
                                          u"watchPlaylistEndpoint"_s, u"playlistId"_s});
                found.insert(key, shuffle ? id : withoutRdampl(id));
            }
        } else {
            const Value& liked = nav(e, {u"toggleMenuServiceItemRenderer"_s, u"toggledServiceEndpoint"_s,
                                         u"likeEndpoint"_s, u"target"_s, u"playlistId"_s});
            // The like button's target is another source of the playlist id. It and a shuffle link
            // both respect an id already set, so whichever comes first in the list decides.
            if (!liked.isNull() && isUnset(found, u"playlistId"_s)) {
                found.insert(u"playlistId"_s, withoutRdampl(liked));
            }
        }

        // The icon is read again instead of using `kind`, which may hold a page or video type.
        // There is no unset test here, so the last token found is kept.
        if (isText(kindText(nav(e, {u"menuServiceItemRenderer"_s, u"icon"_s, u"iconType"_s})),
                   u"REMOVE_FROM_HISTORY")) {
            found.insert(u"feedbackToken"_s, nav(e, {u"menuServiceItemRenderer"_s, u"serviceEndpoint"_s,
                                                     u"feedbackEndpoint"_s, u"feedbackToken"_s}));
        }
    }
    // Must come after the loop: "artists" was put in empty at the start, before it was known
    // whether any run would fill it.
    removeEmpty(found);
    return found;
}

namespace {

// The item of one entry of a contents list; nothing for an unknown kind.
std::optional<ItemMap> contentsItem(const Value& entry, const Value& thumbnails) {
    // The entry must be a map, or this throws; an entry of an unknown kind is no error and gives
    // nothing. The first renderer key present decides the parser.
    requireMap(entry, "a contents list");
    if (const Value& r = entry[u"musicResponsiveListItemRenderer"_s]; !r.isNull()) {
        return handleMusicResponsiveListItemRenderer(r, thumbnails);
    }
    if (const Value& r = entry[u"musicTwoRowItemRenderer"_s]; !r.isNull()) {
        return handleMusicTwoRowItemRenderer(r, thumbnails);
    }
    if (const Value& r = entry[u"musicMultiRowListItemRenderer"_s]; !r.isNull()) {
        return handleMusicMultiRowListItemRenderer(r);
    }
    if (const Value& r = entry[u"playlistPanelVideoRenderer"_s]; !r.isNull()) {
        return handlePlaylistPanelVideoRenderer(r);
    }
    // A queue row the service wraps with an alternative version of itself
    // (the song beside its video): the row is the wrapper's primary entry.
    if (const Value& primary = nav(entry, {u"playlistPanelVideoWrapperRenderer"_s, u"primaryRenderer"_s});
        primary.isMap()) {
        // The primary entry goes through the same tests as a plain one, with the same fallback
        // thumbnails. A wrapper whose primary entry is missing or not a map gives nothing.
        return contentsItem(primary, thumbnails);
    }
    return std::nullopt;
}

}  // namespace

List handleContents(const Value& contents, const Value& thumbnails) {
    const List entries = contents.toList();
    List items;
    items.reserve(entries.size());
    for (const Value& entry : entries) {
        std::optional<ItemMap> item = contentsItem(entry, thumbnails);
        // The parsers all insert "thumbnails", even if null, so the key can be missing only after
        // the clean-up in finishItem() took it out. Such rows are left out, and the result may be
        // shorter than `contents`.
        if (item && item->contains(u"thumbnails"_s)) {
            items.append(std::move(*item));
        }
    }
    return items;
}

ItemMap handleMusicResponsiveListItemRenderer(const Value& renderer, const Value& thumbnails) {
    const Value& flexColumns = renderer[u"flexColumns"_s];
    // Without columns there is no title to read, so the row is malformed and the exception stops
    // the whole list.
    if (!flexColumns.isList()) {
        throw ProgramError(QStringLiteral("A list row without flexColumns"));
    }
    const List columns = flexColumns.toList();
    // The runs of all columns, in order: the first names the row, all of them
    // are searched for artists, album and ids.
    List runs;
    for (const Value& column : columns) {
        requireMap(column, "a list row's flexColumns");
        const Value& columnRuns = nav(column, {u"musicResponsiveListItemFlexColumnRenderer"_s, u"text"_s, u"runs"_s});
        // A column without runs is passed over, as long as some other column has one.
        if (!columnRuns.isNull()) {
            for (const Value& run : columnRuns.toList()) {
                runs.append(run);
            }
        }
    }
    if (runs.isEmpty()) {
        throw ProgramError(QStringLiteral("A list row whose columns hold no run"));
    }
    // Taken by reference once `runs` is complete; the test above makes sure there is an element 0.
    const Value& first = runs.at(0);

    ItemMap item;
    item.reserve(14);
    // Rows without artwork of their own take the thumbnails the caller passed in, if any.
    item.insert(u"thumbnails"_s,
                orElse(nav(renderer, {u"thumbnail"_s, u"musicThumbnailRenderer"_s, u"thumbnail"_s, u"thumbnails"_s}),
                       thumbnails));
    item.insert(u"explicit"_s, explicitFrom(renderer[u"badges"_s]));
    item.insert(u"title"_s, nav(first, {u"text"_s}));
    // The subtitle is the last column. For columns ["Song"] and ["Band", " • ", "Record"], the
    // title is "Song" and the subtitle joins the other three runs. With a single column, title and
    // subtitle come from the same one.
    item.insert(u"subtitle"_s,
                joinedRuns(nav(columns.at(columns.size() - 1),
                               {u"musicResponsiveListItemFlexColumnRenderer"_s, u"text"_s, u"runs"_s})));
    // What the title run opens is preferred to what the whole row opens; the video id below
    // follows the same order.
    item.insert(u"endpoint"_s,
                orElse(browseEndpointOf(first), [&]() -> const Value& { return browseEndpointOf(renderer); }));
    item.insert(u"videoId"_s,
                orElse(nav(first, {u"navigationEndpoint"_s, u"watchEndpoint"_s, u"videoId"_s}),
                       [&]() -> const Value& { return nav(renderer, {u"playlistItemData"_s, u"videoId"_s}); }));
    // Unlike cardType(), this does not ask for a video type on the row itself.
    const Value* type = &videoType(first);
    if (type->isNull()) type = &pageType(first);
    if (type->isNull()) type = &pageType(renderer);
    item.insert(u"type"_s, itemCategory(*type));
    // All columns go in, the title's included, so artists and albums are found in whichever column
    // they stand.
    finishItem(item, Value(runs), &menuItems(renderer));
    return item;
}

// Reads a card with its title above its subtitle. The title run may open something other than the
// card does: the run's endpoint is preferred, but the video id is taken from the card's own link.
ItemMap handleMusicTwoRowItemRenderer(const Value& renderer, const Value& thumbnails) {
    const Value& title = titleRun(renderer);
    ItemMap item;
    item.reserve(14);
    item.insert(u"title"_s, nav(title, {u"text"_s}));
    item.insert(u"thumbnails"_s, orElse(nav(renderer, {u"thumbnailRenderer"_s, u"musicThumbnailRenderer"_s,
                                                       u"thumbnail"_s, u"thumbnails"_s}),
                                        thumbnails));
    item.insert(u"explicit"_s, explicitFrom(renderer[u"subtitleBadges"_s]));
    const Value& subtitleRuns = nav(renderer, {u"subtitle"_s, u"runs"_s});
    item.insert(u"subtitle"_s, joinedRuns(subtitleRuns));
    item.insert(u"aspectRatio"_s, aspectRatioOf(renderer));
    item.insert(u"endpoint"_s,
                orElse(browseEndpointOf(title), [&]() -> const Value& { return browseEndpointOf(renderer); }));
    item.insert(u"videoId"_s, nav(renderer, {u"navigationEndpoint"_s, u"watchEndpoint"_s, u"videoId"_s}));
    item.insert(u"type"_s, cardType(renderer, title));
    item.insert(u"description"_s, nav(renderer, {u"runs"_s, 0, u"text"_s}));
    // Only the subtitle runs and the menu are searched, not the title, whose text and endpoint
    // were read above.
    finishItem(item, subtitleRuns, &menuItems(renderer));
    return item;
}

// Reads a row whose play target is its "onTap" action, from which both the video id and the
// playlist id come. It sets no "explicit" key and takes no fallback thumbnails, so
// handleContents() drops the row if it has no artwork left after the clean-up.
ItemMap handleMusicMultiRowListItemRenderer(const Value& renderer) {
    const Value& title = titleRun(renderer);
    ItemMap item;
    item.reserve(14);
    item.insert(u"title"_s, nav(title, {u"text"_s}));
    item.insert(u"type"_s,
                itemCategory(orElse(pageType(title), [&]() -> const Value& { return pageType(renderer); })));
    item.insert(u"description"_s, nav(renderer, {u"description"_s, u"runs"_s, 0, u"text"_s}));
    item.insert(u"thumbnails"_s,
                nav(renderer, {u"thumbnail"_s, u"musicThumbnailRenderer"_s, u"thumbnail"_s, u"thumbnails"_s}));
    const Value& subtitleRuns = nav(renderer, {u"subtitle"_s, u"runs"_s});
    item.insert(u"subtitle"_s, joinedRuns(subtitleRuns));
    item.insert(u"videoId"_s, nav(renderer, {u"onTap"_s, u"watchEndpoint"_s, u"videoId"_s}));
    item.insert(u"playlistId"_s, nav(renderer, {u"onTap"_s, u"watchEndpoint"_s, u"playlistId"_s}));
    item.insert(u"endpoint"_s,
                orElse(browseEndpointOf(title), [&]() -> const Value& { return browseEndpointOf(renderer); }));
    // Fixed here; the renderer's own ratio is not read.
    item.insert(u"aspectRatio"_s, 16.0 / 9.0);
    // Passing no menu means the artists, album and ids can come only from the subtitle runs and
    // the keys set above.
    finishItem(item, subtitleRuns, nullptr);
    return item;
}

// Reads a row of the play queue. Its artists and album stand in the long byline, which therefore
// serves both as the subtitle and as the runs to search.
ItemMap handlePlaylistPanelVideoRenderer(const Value& renderer) {
    const Value& title = titleRun(renderer);
    ItemMap item;
    item.reserve(14);
    item.insert(u"title"_s, nav(title, {u"text"_s}));
    // This renderer holds its thumbnails one level higher than the others, without a
    // musicThumbnailRenderer between.
    item.insert(u"thumbnails"_s, nav(renderer, {u"thumbnail"_s, u"thumbnails"_s}));
    item.insert(u"explicit"_s, explicitFrom(renderer[u"subtitleBadges"_s]));
    const Value& bylineRuns = nav(renderer, {u"longBylineText"_s, u"runs"_s});
    item.insert(u"subtitle"_s, joinedRuns(bylineRuns));
    item.insert(u"aspectRatio"_s, aspectRatioOf(renderer));
    item.insert(u"endpoint"_s,
                orElse(browseEndpointOf(title), [&]() -> const Value& { return browseEndpointOf(renderer); }));
    // The row's own id comes first, and its link's id is used when that is absent.
    item.insert(u"videoId"_s, orElse(renderer[u"videoId"_s], [&]() -> const Value& {
                    return nav(renderer, {u"navigationEndpoint"_s, u"watchEndpoint"_s, u"videoId"_s});
                }));
    item.insert(u"playlistId"_s, nav(renderer, {u"navigationEndpoint"_s, u"watchEndpoint"_s, u"playlistId"_s}));
    item.insert(u"type"_s, cardType(renderer, title));
    item.insert(u"description"_s, nav(renderer, {u"runs"_s, 0, u"text"_s}));
    finishItem(item, bylineRuns, &menuItems(renderer));
    return item;
}

SectionMap handleMusicShelfRenderer(const Value& renderer, const Value& thumbnails) {
    SectionMap section;
    section.insert(u"title"_s, nav(renderer, {u"title"_s, u"runs"_s, 0, u"text"_s}));
    section.insert(u"contents"_s, List());
    const Value& search = nav(renderer, {u"bottomEndpoint"_s, u"searchEndpoint"_s});
    // Only a shelf with a link to more results gets "trailing". Its endpoint has the form search()
    // takes as SearchArgs::endpoint.
    if (!search.isNull()) {
        section.insert(u"trailing"_s, Map{{u"text"_s, nav(renderer, {u"bottomText"_s, u"runs"_s, 0, u"text"_s})},
                                          {u"endpoint"_s, search}});
    }
    // The caller's thumbnails are handed down as the fallback for rows that have none.
    section.insert(u"contents"_s, optionalContents(renderer[u"contents"_s], thumbnails));
    return section;
}

SectionMap handleGridRenderer(const Value& renderer) {
    return SectionMap{{u"title"_s, nav(renderer, {u"title"_s, u"runs"_s, 0, u"text"_s})},
                      {u"contents"_s, optionalContents(renderer[u"items"_s])},
                      {u"viewType"_s, u"SINGLE_COLUMN"_s}};
}

SectionMap handleMusicPlaylistShelfRenderer(const Value& renderer) {
    SectionMap section;
    section.insert(u"contents"_s, List());
    // A shelf that names its playlist also gets the column layout; one without an id has neither
    // key.
    if (const Value& id = renderer[u"playlistId"_s]; !id.isNull()) {
        section.insert(u"playlistId"_s, id);
        section.insert(u"viewType"_s, u"COLUMN"_s);
    }
    // Set whether or not there is a next page, so readers must look at the value and not at the
    // presence of the key.
    section.insert(u"continuation"_s, continuationOf(nextToken(renderer)));
    section.insert(u"contents"_s, optionalContents(renderer[u"contents"_s]));
    return section;
}

// Only "contents" is read, so a caller may pass a map it built with that single key, as
// parseSearchResponse() does. The null title marks a section that goes on from an earlier one.
SectionMap handleContinuationContents(const Value& continuation) {
    return SectionMap{{u"title"_s, Value()},
                      {u"contents"_s, optionalContents(continuation[u"contents"_s])},
                      {u"viewType"_s, u"COLUMN"_s}};
}

HeaderMap handlePageHeader(const Value& header, const Value& editHeader) {
    const Value& ownSubtitleRuns = nav(header, {u"subtitle"_s, u"runs"_s});
    const Value& straplineRuns = nav(header, {u"straplineTextOne"_s, u"runs"_s});
    // Headers without a subtitle of their own show the strapline in its place. `ownSubtitleRuns`
    // is kept apart because the artist search below must know which of the two was used.
    const Value& subtitleRuns = orElse(ownSubtitleRuns, straplineRuns);
    const Value& subscription = header[u"subscriptionButton"_s];
    const Value& radioEndpoint =
        nav(header, {u"startRadioButton"_s, u"buttonRenderer"_s, u"navigationEndpoint"_s, u"watchEndpoint"_s});

    HeaderMap h;
    h.reserve(14);
    h.insert(u"title"_s, nav(header, {u"title"_s, u"runs"_s, 0, u"text"_s}));
    // With neither line present, the subscriber count of the subscribe button serves as the
    // subtitle.
    h.insert(u"subtitle"_s, subtitleRuns.isNull()
                                ? nav(subscription, {u"subscribeButtonRenderer"_s, u"longSubscriberCountText"_s,
                                                     u"runs"_s, 0, u"text"_s})
                                : joinedRuns(subtitleRuns));
    h.insert(u"secondSubtitle"_s, joinedRuns(nav(header, {u"secondSubtitle"_s, u"runs"_s})));
    // A subscribe button is what tells an artist's header; other headers get a null type.
    h.insert(u"type"_s, subscription.isNull() ? Value() : Value(u"ARTIST"_s));
    // Headers hold their artwork in one of three layouts; the first one present is taken, the
    // foreground image last.
    const Value* thumbnails =
        &nav(header, {u"thumbnail"_s, u"croppedSquareThumbnailRenderer"_s, u"thumbnail"_s, u"thumbnails"_s});
    if (thumbnails->isNull())
        thumbnails = &nav(header, {u"thumbnail"_s, u"musicThumbnailRenderer"_s, u"thumbnail"_s, u"thumbnails"_s});
    if (thumbnails->isNull())
        thumbnails = &nav(header, {u"foregroundThumbnail"_s, u"musicThumbnailRenderer"_s, u"thumbnail"_s,
                                   u"thumbnails"_s});
    h.insert(u"thumbnails"_s, *thumbnails);
    h.insert(u"description"_s,
             orElse(nav(header, {u"description"_s, u"runs"_s, 0, u"text"_s}), [&]() -> const Value& {
                 return nav(header, {u"description"_s, u"musicDescriptionShelfRenderer"_s, u"description"_s,
                                     u"runs"_s, 0, u"text"_s});
             }));
    // The ids of the play and radio buttons are set before the menu is read, so the menu only
    // fills in what these left unset.
    h.insert(u"playlistId"_s, withoutRdampl(nav(header, {u"playButton"_s, u"buttonRenderer"_s,
                                                          u"navigationEndpoint"_s, u"watchEndpoint"_s,
                                                          u"playlistId"_s})));
    h.insert(u"playlistRadioId"_s, withoutRdampl(radioEndpoint[u"playlistId"_s]));
    // An empty list is turned into an absent one because the path below reads index 0. The menu
    // search further down uses the same value.
    const Value& buttons = absentWhenEmpty(header[u"buttons"_s]);
    h.insert(u"videoId"_s, nav(buttons, {0, u"musicPlayButtonRenderer"_s, u"playNavigationEndpoint"_s,
                                         u"watchEndpoint"_s, u"videoId"_s}));
    h.insert(u"params"_s, radioEndpoint[u"params"_s]);
    h.insert(u"channelId"_s, nav(subscription, {u"subscribeButtonRenderer"_s, u"channelId"_s}));

    List artists;
    // Put in before it is filled, as in checkRuns(): what readRuns appends to `artists` shows in
    // the header.
    h.insert(u"artists"_s, artists);
    // Collects the artists and, unless `artistsOnly` is set, the album that the runs link to. Runs
    // that link to neither, such as a year or a separator, are passed over.
    const auto readRuns = [&](const Value& runs, bool artistsOnly) {
        if (runs.isNull()) {
            return;
        }
        for (const Value& run : runs.toList()) {
            requireMap(run, "a run list");
            const Value& endpoint = browseEndpointOf(run);
            const Value& type = kindText(nav(endpoint, {u"browseEndpointContextSupportedConfigs"_s,
                                                        u"browseEndpointContextMusicConfig"_s, u"pageType"_s}));
            if (isText(type, u"MUSIC_PAGE_TYPE_ARTIST")) {
                artists.append(nameAndEndpoint(run[u"text"_s], endpoint));
            } else if (!artistsOnly && isText(type, u"MUSIC_PAGE_TYPE_ALBUM")) {
                h.insert(u"album"_s, nameAndEndpoint(run[u"text"_s], endpoint));
            }
        }
    };
    readRuns(subtitleRuns, false);
    // An album's subtitle names its kind and year only; its artists stand in
    // the strapline.
    if (artists.isEmpty() && !ownSubtitleRuns.isNull()) {
        readRuns(straplineRuns, true);
    }

    // The menu: the header's own, else that of the first button holding one.
    const Value* menu = &nav(header, {u"menu"_s, u"menuRenderer"_s, u"items"_s});
    if (menu->isNull()) {
        if (!buttons.isNull()) {
            for (const Value& button : buttons.toList()) {
                requireMap(button, "the header's buttons");
                // The search stops at the first button that holds a menu, even if that menu has no
                // items; the header then goes without one.
                if (const Value& m = button[u"menuRenderer"_s]; !m.isNull()) {
                    menu = &m[u"items"_s];
                    break;
                }
            }
        }
    }
    if (!menu->isNull()) {
        for (const Value& item : menu->toList()) {
            requireMap(item, "a menu list");
            // A menu item is one of three renderers, each with its icon in another place. A toggle
            // item is known by its default icon, the one for the state not yet switched.
            const Value* icon = &kindText(nav(item, {u"menuNavigationItemRenderer"_s, u"icon"_s, u"iconType"_s}));
            if (icon->isNull())
                icon = &kindText(nav(item, {u"menuServiceItemRenderer"_s, u"icon"_s, u"iconType"_s}));
            if (icon->isNull())
                icon = &kindText(nav(item, {u"toggleMenuServiceItemRenderer"_s, u"defaultIcon"_s, u"iconType"_s}));
            if (isText(*icon, u"MUSIC_SHUFFLE") || isText(*icon, u"MIX")) {
                const bool shuffle = isText(*icon, u"MUSIC_SHUFFLE");
                const QString key = shuffle ? u"playlistId"_s : u"playlistRadioId"_s;
                // The first shuffle or radio item sets its id, and an id the header's buttons gave
                // is kept.
                if (isUnset(h, key)) {
                    const Value& id = nav(item, {u"menuNavigationItemRenderer"_s, u"navigationEndpoint"_s,
                                                 u"watchPlaylistEndpoint"_s, u"playlistId"_s});
                    h.insert(key, shuffle ? id : withoutRdampl(id));
                }
            } else if (isText(*icon, u"QUEUE_PLAY_NEXT")) {
                // The queue and library items below are further sources of the playlist id; the
                // first in menu order that meets an unset id supplies it.
                if (isUnset(h, u"playlistId"_s)) {
                    h.insert(u"playlistId"_s, nav(item, {u"menuServiceItemRenderer"_s, u"serviceEndpoint"_s,
                                                         u"queueAddEndpoint"_s, u"queueTarget"_s, u"playlistId"_s}));
                }
            } else if (isText(*icon, u"LIBRARY_ADD")) {
                if (isUnset(h, u"playlistId"_s)) {
                    h.insert(u"playlistId"_s,
                             nav(item, {u"toggleMenuServiceItemRenderer"_s, u"toggledServiceEndpoint"_s,
                                        u"likeEndpoint"_s, u"target"_s, u"playlistId"_s}));
                }
            }
        }
    }

    // Only a header that comes with an edit header has a "privacy" key inserted.
    if (!editHeader.isNull()) {
        h.insert(u"privacy"_s, editHeader[u"privacy"_s]);
    }
    // Runs last, after buttons, runs, menu and privacy have all had their chance to set a key.
    removeNothing(h);
    return h;
}

}  // namespace tunora::devuduv
