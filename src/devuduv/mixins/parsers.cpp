#include "devuduv/mixins/parsers.h"

#include "devuduv/helpers/helpers.h"

#include <QHash>
#include <QVarLengthArray>

#include <cstdint>

namespace tunora::devuduv {

using namespace Qt::Literals::StringLiterals;

namespace {

// What a run, a card or a row opens or plays: X.navigationEndpoint
// .browseEndpoint…pageType and X.navigationEndpoint.watchEndpoint…musicVideoType,
// and the endpoints on the way; besides, the paths through a menu entry.
// Named once, as the library's statics are made, so that a walk along one
// of them costs no check that it is made.
const auto& kBrowseEndpointPath = path<"navigationEndpoint", "browseEndpoint">();
const auto& kPageTypePath = path<"navigationEndpoint", "browseEndpoint", "browseEndpointContextSupportedConfigs",
                                 "browseEndpointContextMusicConfig", "pageType">();
const auto& kWatchEndpointPath = path<"navigationEndpoint", "watchEndpoint">();
const auto& kVideoTypePath = path<"navigationEndpoint", "watchEndpoint", "watchEndpointMusicSupportedConfigs",
                                  "watchEndpointMusicConfig", "musicVideoType">();
const auto& kVideoIdPath = path<"navigationEndpoint", "watchEndpoint", "videoId">();
const auto& kServiceIconPath = path<"menuServiceItemRenderer", "icon", "iconType">();
const auto& kQueuedVideoIdPath =
    path<"menuServiceItemRenderer", "serviceEndpoint", "queueAddEndpoint", "queueTarget", "videoId">();
const auto& kFeedbackTokenPath =
    path<"menuServiceItemRenderer", "serviceEndpoint", "feedbackEndpoint", "feedbackToken">();
const auto& kNavigationIconPath = path<"menuNavigationItemRenderer", "icon", "iconType">();
const auto& kNavigationPlaylistIdPath =
    path<"menuNavigationItemRenderer", "navigationEndpoint", "watchPlaylistEndpoint", "playlistId">();
const auto& kLikedPlaylistIdPath =
    path<"toggleMenuServiceItemRenderer", "toggledServiceEndpoint", "likeEndpoint", "target", "playlistId">();

const Value& pageType(const Value& x) { return nav(x, kPageTypePath); }
const Value& videoType(const Value& x) { return nav(x, kVideoTypePath); }
const Value& browseEndpointOf(const Value& x) { return nav(x, kBrowseEndpointPath); }

bool explicitFrom(const Value& badges) {
    return isText(nav(absentWhenEmpty(badges), path<0, "musicInlineBadgeRenderer", "icon", "iconType">()),
                  u"MUSIC_EXPLICIT_BADGE");
}

double aspectRatioOf(const Value& renderer) {
    const bool wide = isText(renderer["aspectRatio"_key], u"MUSIC_TWO_ROW_ITEM_THUMBNAIL_ASPECT_RATIO_RECTANGLE_16_9");
    return wide ? 16.0 / 9.0 : 1.0;
}

const Value& menuItems(const Value& renderer) { return nav(renderer, path<"menu", "menuRenderer", "items">()); }

const Value& titleRun(const Value& renderer) { return nav(renderer, path<"title", "runs", 0>()); }

// The page a row or card opens: its title run's, else its own.
const Value& endpointOf(const Value& title, const Value& renderer) {
    return orElse(browseEndpointOf(title), [&]() -> const Value& { return browseEndpointOf(renderer); });
}

// The type of a card or queue row: the first present of the title run's
// video and page type, then the renderer's page and video type.
const Value& cardType(const Value& renderer, const Value& title) {
    const Value* source = &videoType(title);
    if (source->isNull()) source = &pageType(title);
    if (source->isNull()) source = &pageType(renderer);
    if (source->isNull()) source = &videoType(renderer);
    return itemCategory(*source);
}

Map nameAndEndpoint(const Value& name, const Value& endpoint) {
    Map map = Map::withCapacity(2);
    Value n = name;
    Value e = endpoint;
    map.appendRead("name"_key, std::move(n));
    map.appendRead("endpoint"_key, std::move(e));
    return map;
}

List optionalContents(const Value& contents, const Value& thumbnails = {}) {
    return contents.isNull() ? List() : handleContents(contents, thumbnails);
}

// --- Items ---------------------------------------------------------------

// The keys of an ItemMap.
enum class ItemKey : std::uint8_t {
    Title,
    Subtitle,
    Thumbnails,
    Explicit,
    AspectRatio,
    Endpoint,
    VideoId,
    PlaylistId,
    PlaylistRadioId,
    Type,
    Description,
    Artists,
    Album,
    FeedbackToken,
    Count,
};

const QString& itemKeyName(ItemKey key) {
    static const QString names[std::size_t(ItemKey::Count)] = {
        "title"_key,       "subtitle"_key, "thumbnails"_key, "explicit"_key,        "aspectRatio"_key,
        "endpoint"_key,    "videoId"_key,  "playlistId"_key, "playlistRadioId"_key, "type"_key,
        "description"_key, "artists"_key,  "album"_key,      "feedbackToken"_key,
    };
    return names[std::size_t(key)];
}

// The keys of a HeaderMap.
enum class HeaderKey : std::uint8_t {
    Title,
    Subtitle,
    SecondSubtitle,
    Type,
    Thumbnails,
    Description,
    PlaylistId,
    PlaylistRadioId,
    VideoId,
    Params,
    ChannelId,
    Artists,
    Album,
    Privacy,
    Count,
};

const QString& headerKeyName(HeaderKey key) {
    static const QString names[std::size_t(HeaderKey::Count)] = {
        "title"_key,       "subtitle"_key,   "secondSubtitle"_key,  "type"_key,    "thumbnails"_key,
        "description"_key, "playlistId"_key, "playlistRadioId"_key, "videoId"_key, "params"_key,
        "channelId"_key,   "artists"_key,    "album"_key,           "privacy"_key,
    };
    return names[std::size_t(key)];
}

// A map over a fixed set of keys being built (an ItemMap, the keys a run
// list gives one, a HeaderMap): the entries keep the order in which their
// keys were first put, as Map::insert keeps them, and the map is made once,
// at its final size, without a lookup per key. A value is made in its slot
// when its key is first put.
template <typename Key, std::size_t kCount, const QString& (*kName)(Key)>
class Slots {
  public:
    Slots() = default;
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    ~Slots() {
        for (std::uint8_t i = 0; i < count_; ++i) {
            slot(order_[i]).~Value();
        }
    }

    template <typename V>
    void put(Key key, V&& value) {
        if (placed(key)) {
            slot(key) = std::forward<V>(value);
        } else {
            new (&slot(key)) Value(std::forward<V>(value));
            place(key);
        }
    }
    // Null for a key not put.
    const Value& value(Key key) const { return placed(key) ? slots_[std::size_t(key)].value : detail::kAbsent; }
    bool isUnset(Key key) const { return value(key).isNull(); }

    // Puts the keys of `other` that hold something and are not empty, in
    // its order: mergeInto() after removeEmpty().
    void mergeFilled(Slots& other) {
        for (std::uint8_t i = 0; i < other.count_; ++i) {
            const Key key = other.order_[i];
            if (Value& v = other.slot(key); !holdsNothingOrEmpty(v)) {
                put(key, std::move(v));
            }
        }
    }

    // The map of the entries `drop` keeps; the slots are left empty.
    template <typename Drop>
    Map take(Drop drop) {
        qsizetype kept = 0;
        for (std::uint8_t i = 0; i < count_; ++i) {
            kept += drop(slot(order_[i])) ? 0 : 1;
        }
        Map map = Map::withCapacity(kept);
        for (std::uint8_t i = 0; i < count_; ++i) {
            if (Value& v = slot(order_[i]); !drop(v)) {
                map.appendRead(kName(order_[i]), std::move(v));
            }
        }
        return map;
    }

  private:
    bool placed(Key key) const { return placed_[std::size_t(key)]; }
    Value& slot(Key key) { return slots_[std::size_t(key)].value; }
    void place(Key key) {
        placed_[std::size_t(key)] = true;
        order_[count_++] = key;
    }

    // Made when its key is first put, destroyed with the slots.
    union Slot {
        Slot() {}
        ~Slot() {}
        Value value;
    };
    Slot slots_[kCount];
    Key order_[kCount]{};
    bool placed_[kCount]{};
    std::uint8_t count_ = 0;
};

using ItemSlots = Slots<ItemKey, std::size_t(ItemKey::Count), itemKeyName>;
using HeaderSlots = Slots<HeaderKey, std::size_t(HeaderKey::Count), headerKeyName>;

// What the entries of a run or menu list say: checkRuns() before its
// clean-up, read one entry at a time so that a row's columns need not be
// joined into one list first. Each entry's paths are walked in the order
// checkRuns() states its rules, so that a malformed entry fails where that
// order meets it first.
class RunReader {
  public:
    // "artists" comes first; it holds null until an artist is read, which
    // the clean-up treats as it treats an empty list.
    RunReader() { found_.put(ItemKey::Artists, Value()); }

    void read(const Value& e) {
        requireMap(e, "a run or menu list");
        // Each path below is walked from a value on its way that was
        // reached already.
        static const std::array kKeys{&"text"_key, &"navigationEndpoint"_key, &"menuServiceItemRenderer"_key,
                                      &"menuNavigationItemRenderer"_key, &"toggleMenuServiceItemRenderer"_key};
        const auto [text, endpoint, service, navigation, toggle] = valuesOf(e.asMap(), kKeys);
        // The service item's icon type is asked for twice at the most. (The
        // lambdas copy the bindings they use: clang before 16 cannot
        // capture a structured binding.)
        const Value* serviceIcon = nullptr;
        const auto serviceIconType = [&, service = service]() -> const Value& {
            if (!serviceIcon) {
                serviceIcon = &kindText(navFrom(*service, kServiceIconPath, 1));
            }
            return *serviceIcon;
        };

        // Once the browse endpoint is walked to, the endpoint is a map or
        // null, so the watch endpoint's step cannot fail.
        const Value& browse = navFrom(*endpoint, kBrowseEndpointPath, 1);
        const Value* kind = &kindText(navFrom(browse, kPageTypePath, 2));
        const Value* watch = nullptr;
        const auto watchEndpoint = [&, endpoint = endpoint]() -> const Value& {
            if (!watch) {
                watch = &navFrom(*endpoint, kWatchEndpointPath, 1);
            }
            return *watch;
        };
        if (kind->isNull()) kind = &kindText(navFrom(watchEndpoint(), kVideoTypePath, 2));
        if (kind->isNull()) kind = &serviceIconType();

        if (const TypeText type(*kind); type.is(u"MUSIC_PAGE_TYPE_ARTIST")) {
            addArtist(nameAndEndpoint(*text, browse));
        } else if (type.is(u"MUSIC_PAGE_TYPE_ALBUM")) {
            found_.put(ItemKey::Album, nameAndEndpoint(*text, browse));
        } else if (type.is(u"MUSIC_VIDEO_TYPE_OMV") || type.is(u"MUSIC_VIDEO_TYPE_ATV")) {
            if (found_.isUnset(ItemKey::Title)) {
                found_.put(ItemKey::Title, *text);
            }
            if (found_.isUnset(ItemKey::VideoId)) {
                found_.put(ItemKey::VideoId, navFrom(watchEndpoint(), kVideoIdPath, 2));
            }
        } else if (type.is(u"QUEUE_PLAY_NEXT")) {
            if (found_.isUnset(ItemKey::VideoId)) {
                found_.put(ItemKey::VideoId, navFrom(*service, kQueuedVideoIdPath, 1));
            }
        }

        const TypeText navIcon(kindText(navFrom(*navigation, kNavigationIconPath, 1)));
        const bool shuffle = navIcon.is(u"MUSIC_SHUFFLE");
        if (shuffle || navIcon.is(u"MIX")) {
            const ItemKey key = shuffle ? ItemKey::PlaylistId : ItemKey::PlaylistRadioId;
            if (found_.isUnset(key)) {
                const Value& id = navFrom(*navigation, kNavigationPlaylistIdPath, 1);
                found_.put(key, shuffle ? id : withoutRdampl(id));
            }
        } else {
            const Value& liked = navFrom(*toggle, kLikedPlaylistIdPath, 1);
            if (!liked.isNull() && found_.isUnset(ItemKey::PlaylistId)) {
                found_.put(ItemKey::PlaylistId, withoutRdampl(liked));
            }
        }

        if (isText(serviceIconType(), u"REMOVE_FROM_HISTORY")) {
            found_.put(ItemKey::FeedbackToken, navFrom(*service, kFeedbackTokenPath, 1));
        }
    }

    ItemSlots& found() { return found_; }

  private:
    void addArtist(Map artist) {
        if (found_.isUnset(ItemKey::Artists)) {
            found_.put(ItemKey::Artists, List::withCapacity(2));
        }
        List artists = found_.value(ItemKey::Artists).toList();  // shares the slot's list
        artists.append(std::move(artist));
    }

    ItemSlots found_;
};

// Merges what a run or menu list says into `item` (nothing for null).
void mergeRunFacts(ItemSlots& item, const Value& entries) {
    if (entries.isNull()) {
        return;
    }
    RunReader reader;
    for (const Value& e : entries.asList()) {
        reader.read(e);
    }
    item.mergeFilled(reader.found());
}

// Merges what the runs and then the menu items say over the parser's own
// keys (the item clean-up rule comes when the map is taken).
void finishItem(ItemSlots& item, const Value& runs, const Value* menu) {
    mergeRunFacts(item, runs);
    if (menu) {
        mergeRunFacts(item, *menu);
    }
}

// Whether a run list names something to open: an artist, an album.
bool linksSomewhere(const Value& runs) {
    for (const Value& run : runs.asList()) {
        if (!field(run, "navigationEndpoint"_key).isNull()) {
            return true;
        }
    }
    return false;
}

// The texts of a fixed column's runs; a shape this reader does not know
// gives nothing rather than failing the row.
QString fixedColumnText(const Value& column) {
    const auto entry = [](const Value& map, const QString& key) -> const Value& {
        return map.isMap() ? map[key] : detail::kAbsent;
    };
    const Value& runs =
        entry(entry(entry(column, "musicResponsiveListItemFixedColumnRenderer"_key), "text"_key), "runs"_key);
    QString joined;
    if (runs.isList()) {
        for (const Value& run : runs.asList()) {
            if (const Value& part = entry(run, "text"_key); part.isText()) {
                joined += part.toText();
            }
        }
    }
    return joined;
}

// A list row's subtitle: the facts its columns after the title hold, joined
// as the service joins them within a column. A two-column row (videos,
// albums, artists, episodes, suggestions) holds them all in its second
// column. Longer rows spread them: the second column (the artist, album and
// length of a song in search results; an album track's artist), then each
// later column that links somewhere (a playlist track's or an artist's song's
// album); a later column of plain text is a count of plays and is left out.
// A fixed column (an album or playlist track's length) ends the subtitle.
// A row of one column keeps its only text.
Value rowSubtitle(const QVarLengthArray<const Value*, 8>& columnRuns, const Value& fixedColumns) {
    if (columnRuns.size() == 1) {
        return joinedRuns(*columnRuns.front());
    }
    QVarLengthArray<QString, 4> facts;
    for (qsizetype i = 1; i < columnRuns.size(); ++i) {
        const Value& runs = *columnRuns[i];
        if (runs.isNull() || (i > 1 && !linksSomewhere(runs))) {
            continue;
        }
        if (const Value text = joinedRuns(runs); !holdsNothing(text)) {
            facts.append(text.toText());
        }
    }
    static const QString separator = u" • "_s;
    if (fixedColumns.isList()) {
        for (const Value& column : fixedColumns.asList()) {
            QString text = fixedColumnText(column);
            // A length that a flex column named already is not named twice.
            const bool named = !facts.isEmpty() && (facts.back() == text || facts.back().endsWith(separator + text));
            if (!text.isEmpty() && !named) {
                facts.append(std::move(text));
            }
        }
    }
    if (facts.size() <= 1) {
        return facts.isEmpty() ? Value() : Value(facts.front());
    }
    QString joined = facts.front();
    for (qsizetype i = 1; i < facts.size(); ++i) {
        joined += separator + facts[i];
    }
    return joined;
}

void readResponsiveRow(const Value& renderer, const Value& thumbnails, ItemSlots& item) {
    const Value& flexColumns = renderer["flexColumns"_key];
    if (!flexColumns.isList()) {
        throw ProgramError(QStringLiteral("A list row without flexColumns"));
    }
    const List& columns = flexColumns.asList();
    // The runs of all columns, in order: the first names the row, all of them
    // are searched for artists, album and ids.
    QVarLengthArray<const Value*, 8> columnRuns;
    const Value* first = nullptr;
    for (const Value& column : columns) {
        requireMap(column, "a list row's flexColumns");
        const Value& runs = nav(column, path<"musicResponsiveListItemFlexColumnRenderer", "text", "runs">());
        if (!runs.isNull()) {
            const List& list = runs.asList();
            if (!first && !list.isEmpty()) {
                first = &list.at(0);
            }
        }
        columnRuns.append(&runs);
    }
    if (!first) {
        throw ProgramError(QStringLiteral("A list row whose columns hold no run"));
    }

    // The renderer is a map now; the paths through it are walked from its
    // entries, found in one pass over its keys.
    static const std::array kKeys{&"thumbnail"_key,        &"badges"_key, &"navigationEndpoint"_key,
                                  &"playlistItemData"_key, &"menu"_key,   &"fixedColumns"_key};
    const auto [thumbnail, badges, endpoint, itemData, menuEntry, fixedColumns] = valuesOf(renderer.asMap(), kKeys);
    item.put(ItemKey::Thumbnails,
             orElse(navFrom(*thumbnail, path<"thumbnail", "musicThumbnailRenderer", "thumbnail", "thumbnails">(), 1),
                    thumbnails));
    item.put(ItemKey::Explicit, explicitFrom(*badges));
    item.put(ItemKey::Title, field(*first, "text"_key));
    item.put(ItemKey::Subtitle, rowSubtitle(columnRuns, *fixedColumns));
    // The first run is a map or null now, and so is its endpoint once the
    // walk to its browse endpoint has passed it: each of the endpoint's two
    // branches is walked to once.
    const Value& firstEndpoint = field(*first, "navigationEndpoint"_key);
    const Value& firstBrowse = navFrom(firstEndpoint, kBrowseEndpointPath, 1);
    item.put(ItemKey::Endpoint, orElse(firstBrowse, [endpoint = endpoint]() -> const Value& {
                 return navFrom(*endpoint, kBrowseEndpointPath, 1);
             }));
    const Value& firstWatch = navFrom(firstEndpoint, kWatchEndpointPath, 1);
    item.put(ItemKey::VideoId, orElse(navFrom(firstWatch, kVideoIdPath, 2), [itemData = itemData]() -> const Value& {
                 return navFrom(*itemData, path<"playlistItemData", "videoId">(), 1);
             }));
    const Value* type = &navFrom(firstWatch, kVideoTypePath, 2);
    if (type->isNull()) type = &navFrom(firstBrowse, kPageTypePath, 2);
    if (type->isNull()) type = &navFrom(*endpoint, kPageTypePath, 1);
    item.put(ItemKey::Type, itemCategory(*type));

    const Value& menu = navFrom(*menuEntry, path<"menu", "menuRenderer", "items">(), 1);
    RunReader reader;
    for (const Value* runs : columnRuns) {
        if (!runs->isNull()) {
            for (const Value& run : runs->asList()) {
                reader.read(run);
            }
        }
    }
    item.mergeFilled(reader.found());
    mergeRunFacts(item, menu);
}

void readTwoRowItem(const Value& renderer, const Value& thumbnails, ItemSlots& item) {
    const Value& title = titleRun(renderer);
    item.put(ItemKey::Title, field(title, "text"_key));
    item.put(ItemKey::Thumbnails,
             orElse(nav(renderer, path<"thumbnailRenderer", "musicThumbnailRenderer", "thumbnail", "thumbnails">()),
                    thumbnails));
    item.put(ItemKey::Explicit, explicitFrom(renderer["subtitleBadges"_key]));
    const Value& subtitleRuns = nav(renderer, path<"subtitle", "runs">());
    item.put(ItemKey::Subtitle, joinedRuns(subtitleRuns));
    item.put(ItemKey::AspectRatio, aspectRatioOf(renderer));
    item.put(ItemKey::Endpoint, endpointOf(title, renderer));
    item.put(ItemKey::VideoId, nav(renderer, kVideoIdPath));
    item.put(ItemKey::Type, cardType(renderer, title));
    item.put(ItemKey::Description, nav(renderer, path<"runs", 0, "text">()));
    finishItem(item, subtitleRuns, &menuItems(renderer));
}

void readMultiRowItem(const Value& renderer, ItemSlots& item) {
    const Value& title = titleRun(renderer);
    item.put(ItemKey::Title, field(title, "text"_key));
    item.put(ItemKey::Type,
             itemCategory(orElse(pageType(title), [&]() -> const Value& { return pageType(renderer); })));
    item.put(ItemKey::Description, nav(renderer, path<"description", "runs", 0, "text">()));
    item.put(ItemKey::Thumbnails,
             nav(renderer, path<"thumbnail", "musicThumbnailRenderer", "thumbnail", "thumbnails">()));
    const Value& subtitleRuns = nav(renderer, path<"subtitle", "runs">());
    item.put(ItemKey::Subtitle, joinedRuns(subtitleRuns));
    item.put(ItemKey::VideoId, nav(renderer, path<"onTap", "watchEndpoint", "videoId">()));
    item.put(ItemKey::PlaylistId, nav(renderer, path<"onTap", "watchEndpoint", "playlistId">()));
    item.put(ItemKey::Endpoint, endpointOf(title, renderer));
    item.put(ItemKey::AspectRatio, 16.0 / 9.0);
    finishItem(item, subtitleRuns, nullptr);
}

void readPanelVideo(const Value& renderer, ItemSlots& item) {
    const Value& title = titleRun(renderer);
    item.put(ItemKey::Title, field(title, "text"_key));
    item.put(ItemKey::Thumbnails, nav(renderer, path<"thumbnail", "thumbnails">()));
    item.put(ItemKey::Explicit, explicitFrom(renderer["subtitleBadges"_key]));
    const Value& bylineRuns = nav(renderer, path<"longBylineText", "runs">());
    item.put(ItemKey::Subtitle, joinedRuns(bylineRuns));
    item.put(ItemKey::AspectRatio, aspectRatioOf(renderer));
    item.put(ItemKey::Endpoint, endpointOf(title, renderer));
    item.put(ItemKey::VideoId,
             orElse(renderer["videoId"_key], [&]() -> const Value& { return nav(renderer, kVideoIdPath); }));
    item.put(ItemKey::PlaylistId, nav(renderer, path<"navigationEndpoint", "watchEndpoint", "playlistId">()));
    item.put(ItemKey::Type, cardType(renderer, title));
    item.put(ItemKey::Description, nav(renderer, path<"runs", 0, "text">()));
    finishItem(item, bylineRuns, &menuItems(renderer));
}

// The item of one entry of a contents list; false for an unknown kind.
bool readContentsItem(const Value& entry, const Value& thumbnails, ItemSlots& item) {
    requireMap(entry, "a contents list");
    const Map& map = entry.asMap();
    if (const Value& r = map.value("musicResponsiveListItemRenderer"_key); !r.isNull()) {
        readResponsiveRow(r, thumbnails, item);
        return true;
    }
    if (const Value& r = map.value("musicTwoRowItemRenderer"_key); !r.isNull()) {
        readTwoRowItem(r, thumbnails, item);
        return true;
    }
    if (const Value& r = map.value("musicMultiRowListItemRenderer"_key); !r.isNull()) {
        readMultiRowItem(r, item);
        return true;
    }
    if (const Value& r = map.value("playlistPanelVideoRenderer"_key); !r.isNull()) {
        readPanelVideo(r, item);
        return true;
    }
    // A queue row the service wraps with an alternative version of itself
    // (the song beside its video): the row is the wrapper's primary entry.
    if (const Value& primary = nav(entry, path<"playlistPanelVideoWrapperRenderer", "primaryRenderer">());
        primary.isMap()) {
        return readContentsItem(primary, thumbnails, item);
    }
    return false;
}

}  // namespace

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

Map checkRuns(const Value& entries) {
    ItemSlots found;
    mergeRunFacts(found, entries);
    return found.take(holdsNothingOrEmpty);
}

List handleContents(const Value& contents, const Value& thumbnails) {
    const List& entries = contents.asList();
    List items = List::withCapacity(entries.size());
    for (const Value& entry : entries) {
        ItemSlots item;
        if (readContentsItem(entry, thumbnails, item) && !holdsNothing(item.value(ItemKey::Thumbnails))) {
            items.append(item.take(holdsNothing));
        }
    }
    return items;
}

ItemMap handleMusicResponsiveListItemRenderer(const Value& renderer, const Value& thumbnails) {
    ItemSlots item;
    readResponsiveRow(renderer, thumbnails, item);
    return item.take(holdsNothing);
}

ItemMap handleMusicTwoRowItemRenderer(const Value& renderer, const Value& thumbnails) {
    ItemSlots item;
    readTwoRowItem(renderer, thumbnails, item);
    return item.take(holdsNothing);
}

ItemMap handleMusicMultiRowListItemRenderer(const Value& renderer) {
    ItemSlots item;
    readMultiRowItem(renderer, item);
    return item.take(holdsNothing);
}

ItemMap handlePlaylistPanelVideoRenderer(const Value& renderer) {
    ItemSlots item;
    readPanelVideo(renderer, item);
    return item.take(holdsNothing);
}

SectionMap handleMusicShelfRenderer(const Value& renderer, const Value& thumbnails) {
    SectionMap section;
    section.insert("title"_key, nav(renderer, path<"title", "runs", 0, "text">()));
    section.insert("contents"_key, List());
    const Value& search = nav(renderer, path<"bottomEndpoint", "searchEndpoint">());
    if (!search.isNull()) {
        section.insert("trailing"_key, Map{{"text"_key, nav(renderer, path<"bottomText", "runs", 0, "text">())},
                                           {"endpoint"_key, search}});
    }
    section.insert("contents"_key, optionalContents(renderer["contents"_key], thumbnails));
    return section;
}

SectionMap handleGridRenderer(const Value& renderer) {
    return SectionMap{{"title"_key, nav(renderer, path<"title", "runs", 0, "text">())},
                      {"contents"_key, optionalContents(renderer["items"_key])},
                      {"viewType"_key, u"SINGLE_COLUMN"_s}};
}

SectionMap handleMusicPlaylistShelfRenderer(const Value& renderer) {
    SectionMap section;
    section.insert("contents"_key, List());
    if (const Value& id = renderer["playlistId"_key]; !id.isNull()) {
        section.insert("playlistId"_key, id);
        section.insert("viewType"_key, u"COLUMN"_s);
    }
    section.insert("continuation"_key, continuationOf(nextToken(renderer)));
    section.insert("contents"_key, optionalContents(renderer["contents"_key]));
    return section;
}

SectionMap handleContinuationContents(const Value& continuation) {
    return SectionMap{{"title"_key, Value()},
                      {"contents"_key, optionalContents(continuation["contents"_key])},
                      {"viewType"_key, u"COLUMN"_s}};
}

HeaderMap handlePageHeader(const Value& header, const Value& editHeader) {
    const Value& ownSubtitleRuns = nav(header, path<"subtitle", "runs">());
    const Value& straplineRuns = nav(header, path<"straplineTextOne", "runs">());
    const Value& subtitleRuns = orElse(ownSubtitleRuns, straplineRuns);
    const Value& subscription = header["subscriptionButton"_key];
    const Value& radioEndpoint =
        nav(header, path<"startRadioButton", "buttonRenderer", "navigationEndpoint", "watchEndpoint">());

    HeaderSlots h;
    h.put(HeaderKey::Title, nav(header, path<"title", "runs", 0, "text">()));
    h.put(HeaderKey::Subtitle,
          subtitleRuns.isNull()
              ? nav(subscription, path<"subscribeButtonRenderer", "longSubscriberCountText", "runs", 0, "text">())
              : joinedRuns(subtitleRuns));
    h.put(HeaderKey::SecondSubtitle, joinedRuns(nav(header, path<"secondSubtitle", "runs">())));
    h.put(HeaderKey::Type, subscription.isNull() ? Value() : Value(u"ARTIST"_s));
    const Value* thumbnails =
        &nav(header, path<"thumbnail", "croppedSquareThumbnailRenderer", "thumbnail", "thumbnails">());
    if (thumbnails->isNull())
        thumbnails = &nav(header, path<"thumbnail", "musicThumbnailRenderer", "thumbnail", "thumbnails">());
    if (thumbnails->isNull())
        thumbnails = &nav(header, path<"foregroundThumbnail", "musicThumbnailRenderer", "thumbnail", "thumbnails">());
    h.put(HeaderKey::Thumbnails, *thumbnails);
    h.put(HeaderKey::Description, orElse(nav(header, path<"description", "runs", 0, "text">()), [&]() -> const Value& {
              return nav(header,
                         path<"description", "musicDescriptionShelfRenderer", "description", "runs", 0, "text">());
          }));
    h.put(HeaderKey::PlaylistId,
          withoutRdampl(nav(
              header, path<"playButton", "buttonRenderer", "navigationEndpoint", "watchEndpoint", "playlistId">())));
    h.put(HeaderKey::PlaylistRadioId, withoutRdampl(radioEndpoint["playlistId"_key]));
    const Value& buttons = absentWhenEmpty(header["buttons"_key]);
    h.put(HeaderKey::VideoId,
          nav(buttons, path<0, "musicPlayButtonRenderer", "playNavigationEndpoint", "watchEndpoint", "videoId">()));
    h.put(HeaderKey::Params, radioEndpoint["params"_key]);
    h.put(HeaderKey::ChannelId, nav(subscription, path<"subscribeButtonRenderer", "channelId">()));

    List artists;
    h.put(HeaderKey::Artists, artists);
    const auto readRuns = [&](const Value& runs, bool artistsOnly) {
        if (runs.isNull()) {
            return;
        }
        for (const Value& run : runs.asList()) {
            requireMap(run, "a run list");
            const Value& endpoint = browseEndpointOf(run);
            const Value& type = kindText(
                nav(endpoint,
                    path<"browseEndpointContextSupportedConfigs", "browseEndpointContextMusicConfig", "pageType">()));
            if (isText(type, u"MUSIC_PAGE_TYPE_ARTIST")) {
                artists.append(nameAndEndpoint(run["text"_key], endpoint));
            } else if (!artistsOnly && isText(type, u"MUSIC_PAGE_TYPE_ALBUM")) {
                h.put(HeaderKey::Album, nameAndEndpoint(run["text"_key], endpoint));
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
    const Value* menu = &menuItems(header);
    if (menu->isNull()) {
        if (!buttons.isNull()) {
            for (const Value& button : buttons.asList()) {
                requireMap(button, "the header's buttons");
                if (const Value& m = button["menuRenderer"_key]; !m.isNull()) {
                    menu = &m["items"_key];
                    break;
                }
            }
        }
    }
    if (!menu->isNull()) {
        for (const Value& item : menu->asList()) {
            requireMap(item, "a menu list");
            const Value* icon = &kindText(nav(item, kNavigationIconPath));
            if (icon->isNull()) icon = &kindText(nav(item, kServiceIconPath));
            if (icon->isNull())
                icon = &kindText(nav(item, path<"toggleMenuServiceItemRenderer", "defaultIcon", "iconType">()));
            if (isText(*icon, u"MUSIC_SHUFFLE") || isText(*icon, u"MIX")) {
                const bool shuffle = isText(*icon, u"MUSIC_SHUFFLE");
                const HeaderKey key = shuffle ? HeaderKey::PlaylistId : HeaderKey::PlaylistRadioId;
                if (h.isUnset(key)) {
                    const Value& id = nav(item, kNavigationPlaylistIdPath);
                    h.put(key, shuffle ? id : withoutRdampl(id));
                }
            } else if (isText(*icon, u"QUEUE_PLAY_NEXT")) {
                if (h.isUnset(HeaderKey::PlaylistId)) {
                    h.put(HeaderKey::PlaylistId, nav(item, path<"menuServiceItemRenderer", "serviceEndpoint",
                                                                "queueAddEndpoint", "queueTarget", "playlistId">()));
                }
            } else if (isText(*icon, u"LIBRARY_ADD")) {
                if (h.isUnset(HeaderKey::PlaylistId)) {
                    h.put(HeaderKey::PlaylistId, nav(item, kLikedPlaylistIdPath));
                }
            }
        }
    }

    if (!editHeader.isNull()) {
        h.put(HeaderKey::Privacy, editHeader["privacy"_key]);
    }
    return h.take(holdsNothing);
}

}  // namespace tunora::devuduv
