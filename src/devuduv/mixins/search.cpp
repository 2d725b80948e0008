/*
 * Builds catalogue search requests and turns the service's answers into maps of sections and
 * suggestions. For a search, the filter becomes a coded parameter, which joins the client's
 * context and the query or endpoint in one body; the answer is then walked entry by entry, a card
 * or shelf giving a section each. An answer that continues a shelf comes in one of two other
 * shapes and adds one section of its own. For suggestions, matching past queries go ahead of the
 * service's rows. The coroutines at the end do the sending and leave building and parsing to the
 * plain functions, which keep no state between calls.
 */
#include "devuduv/mixins/search.h"

#include "devuduv/devuduv.h"
#include "devuduv/helpers/helpers.h"

#include <QHash>

namespace tunora::devuduv {

using namespace Qt::Literals::StringLiterals;

namespace {

// The letter pair that names a result kind inside a filter's parameter.
QString letterPair(const QString& filter) {
    // A new filter needs more than a pair here: searchRequestBody() refuses whatever
    // searchFilters() does not list before this table is reached.
    static const QHash<QString, QString> pairs{
        {u"songs"_s, u"II"_s},     {u"videos"_s, u"IQ"_s},   {u"albums"_s, u"IY"_s},   {u"artists"_s, u"Ig"_s},
        {u"playlists"_s, u"Io"_s}, {u"profiles"_s, u"JY"_s}, {u"podcasts"_s, u"JQ"_s}, {u"episodes"_s, u"JI"_s},
    };
    const auto it = pairs.constFind(filter);
    if (it == pairs.constEnd()) {
        throw ProgramError(QStringLiteral("No search parameter for the filter '%1'").arg(filter));
    }
    return *it;
}

// The top result: the card's own title, artwork, endpoint and subtitle, what
// its subtitle runs say, and the playlists of its shuffle and radio buttons.
ItemMap handleTopResult(const Value& card) {
    const Value& titleRun = nav(card, path<"title", "runs", 0>());
    const Value& browse = nav(titleRun, path<"navigationEndpoint", "browseEndpoint">());
    const Value& watch = nav(titleRun, path<"navigationEndpoint", "watchEndpoint">());
    const Value& subtitleRuns = nav(card, path<"subtitle", "runs">());

    // The page type of what the title opens comes first; the video type of what it plays is asked
    // only when there is none.
    const Value& type = orElse(
        nav(browse, path<"browseEndpointContextSupportedConfigs", "browseEndpointContextMusicConfig", "pageType">()),
        [&]() -> const Value& {
            return nav(watch,
                       path<"watchEndpointMusicSupportedConfigs", "watchEndpointMusicConfig", "musicVideoType">());
        });
    ItemMap item{
        {"thumbnails"_key, nav(card, path<"thumbnail", "musicThumbnailRenderer", "thumbnail", "thumbnails">())},
        {"title"_key, nav(titleRun, path<"text">())},
        {"videoId"_key, watch["videoId"_key]},
        {"type"_key, itemCategory(type)},
        {"endpoint"_key, browse},
        {"subtitle"_key, joinedRuns(subtitleRuns)},
    };
    // The runs' findings go over the card's own keys, and before the buttons are read, since a
    // button fills an id only while it is unset.
    if (!subtitleRuns.isNull()) {
        mergeInto(item, checkRuns(subtitleRuns));
    }
    if (const Value& buttons = card["buttons"_key]; !buttons.isNull()) {
        for (const Value& button : buttons.asList()) {
            requireMap(button, "the card's buttons");
            // A button whose icon is named by something other than text is
            // one this card cannot tell: it gives nothing.
            const Value& icon = nav(button, path<"buttonRenderer", "icon", "iconType">());
            if (!icon.isText()) {
                continue;
            }
            const Value& id = nav(button, path<"buttonRenderer", "command", "watchPlaylistEndpoint", "playlistId">());
            if (isText(icon, u"MUSIC_SHUFFLE") && isUnset(item, "playlistId"_key)) {
                item.insert("playlistId"_key, id);
            } else if (isText(icon, u"MIX") && isUnset(item, "playlistRadioId"_key)) {
                // The radio id passes through withoutRdampl, while the shuffle id above is kept as
                // the service sent it.
                item.insert("playlistRadioId"_key, withoutRdampl(id));
            }
        }
    }
    removeEmpty(item);
    return item;
}

// The top-result card as a section of its own: the top result, then the
// card's other items. It has no title and no layout.
SectionMap handleMusicCardShelfRenderer(const Value& card) {
    List contents{handleTopResult(card)};
    if (const Value& more = card["contents"_key]; !more.isNull()) {
        for (const Value& item : handleContents(more)) {
            contents.append(item);
        }
    }
    return SectionMap{{"contents"_key, contents}};
}

// The text of the message an item section carries in place of results
// ("No results found"), or null. Only the shape a message has is read; any
// other shape gives nothing rather than failing the search.
Value sectionMessage(const Value& section) {
    // Each level is tested for being a map before it is indexed, so an odd shape falls through to
    // null instead of throwing.
    const Value& contents = section.isMap() ? section["contents"_key] : Value::null();
    if (!contents.isList()) {
        return {};
    }
    for (const Value& entry : contents.asList()) {
        const Value& message = entry.isMap() ? entry["messageRenderer"_key] : Value::null();
        const Value& text = message.isMap() ? message["text"_key] : Value::null();
        const Value& runs = text.isMap() ? text["runs"_key] : Value::null();
        if (!runs.isList()) {
            continue;
        }
        QString joined;
        for (const Value& run : runs.asList()) {
            const Value& piece = run.isMap() ? run["text"_key] : Value::null();
            if (piece.isText()) {
                joined += piece.toText();
            }
        }
        // Blank text does not count as a message and the next entry is tried. The trim serves this
        // test alone: runs "No " and "results" are returned joined as "No results", with any outer
        // spaces kept.
        if (!joined.trimmed().isEmpty()) {
            return Value(joined);
        }
    }
    return {};
}

}  // namespace

const QStringList& searchFilters() {
    static const QStringList filters{
        u"albums"_s, u"artists"_s, u"playlists"_s, u"community_playlists"_s, u"featured_playlists"_s,
        u"songs"_s,  u"videos"_s};
    return filters;
}

std::optional<QString> getSearchParams(const std::optional<QString>& filter) {
    if (!filter) {
        return std::nullopt;
    }
    // The exact name must be tested before the contains() below, which "playlists" would match too
    // and so get the parameter of the narrower playlist filters.
    if (*filter == u"playlists") {
        return u"Eg-KAQwIABAAGAAgACgB"_s + u"MABqChAEEAMQCRAFEAo%3D"_s;
    }
    if (filter->contains(u"playlists")) {
        // Reached by "featured_playlists" and "community_playlists" in a search; the two differ in
        // this one pair.
        const QString kind = *filter == u"featured_playlists" ? u"Dg"_s : u"EA"_s;
        return u"EgeKAQQoA"_s + kind + u"BagwQDhAKEAMQBBAJEAU%3D"_s;
    }
    // The other filters share a fixed head and tail around their letter pair: "songs" puts "II"
    // between them. An unknown name throws in letterPair().
    return u"EgWKAQ"_s + letterPair(*filter) + u"AWoMEA4QChADEAQQCRAF"_s;
}

Map searchRequestBody(const Map& context, const QString& query, const Value& endpoint,
                      const std::optional<QString>& filter) {
    if (filter && !searchFilters().contains(*filter)) {
        throw ProgramError(
            u"Invalid filter provided. Please use one of the following filters or leave out the parameter: "_s +
            searchFilters().join(u", "_s));
    }
    // The context's entries are merged into a fresh map, so the inserts below leave the caller's
    // context as it was.
    Map body;
    mergeInto(body, context);
    if (const std::optional<QString> params = getSearchParams(filter)) {
        body.insert(u"params"_s, *params);
    }
    if (endpoint.isNull()) {
        body.insert(u"query"_s, query);
    } else {
        // Merged last, so the endpoint's "params" replace those of a filter given along with it.
        // The query argument is not sent in this case.
        mergeInto(body, endpoint.toMap());
    }
    return body;
}

SearchResult parseSearchResponse(const Value& answer, bool byEndpoint) {
    if (answer.isNull() || answer.asMap().isEmpty()) {
        return {};
    }
    const Value& continued = answer["continuationContents"_key];
    // Only the first tab is read. This is the shape of a first page; the two continuation shapes
    // are looked for when it is absent.
    const Value& results = nav(answer, path<"contents", "tabbedSearchResultsRenderer", "tabs", 0, "tabRenderer",
                                            "content", "sectionListRenderer", "contents">());
    // A shelf's next page in the newer form: its rows, and the token after.
    const AppendedItems appended =
        results.isNull() && continued.isNull() ? appendedContinuationItems(answer) : AppendedItems();
    // A named local because `entries` may end up referring to it and is used to the end of the
    // function.
    const Value appendedItems = appended.present ? Value(appended.items) : Value();
    const Value& entries = orElse(results, [&]() -> const Value& {
        return orElse(nav(continued, path<"musicShelfContinuation", "contents">()), appendedItems);
    });
    // Also catches an answer where none of the three shapes was found, since `entries` is then
    // null.
    if (!entries.isList()) {
        throw ProgramError(QStringLiteral("A search answer without a result list"));
    }
    const List& list = entries.asList();
    // An empty result list names no next page (and is no failure).
    const Value& token =
        orElse(list.isEmpty() ? Value::null() : nextToken(nav(list.at(0), path<"musicShelfRenderer">())),
               [&]() -> const Value& {
                   return orElse(nextToken(nav(continued, path<"musicShelfContinuation">())), appended.token);
               });

    List sections;
    Value message;
    // The bare rows of a continued shelf pass through here too; a row with none of the three keys
    // adds nothing, and the shelf's section is appended after the loop.
    for (const Value& entry : list) {
        requireMap(entry, "the search results");
        if (const Value& card = entry["musicCardShelfRenderer"_key]; !card.isNull()) {
            sections.append(handleMusicCardShelfRenderer(card));
        } else if (const Value& shelf = entry["musicShelfRenderer"_key]; !shelf.isNull()) {
            // The first message found is kept: once it is set, later item sections are not read.
            sections.append(handleMusicShelfRenderer(shelf));
        } else if (const Value& items = entry["itemSectionRenderer"_key]; !items.isNull() && message.isNull()) {
            message = sectionMessage(items);
        }
    }
    if (!continued.isNull()) {
        const Value& shelf = continued["musicShelfContinuation"_key];
        // Reached only when the answer also has a normal result list; without one, a missing
        // musicShelfContinuation has already failed above as a missing list.
        if (shelf.isNull()) {
            throw ProgramError(QStringLiteral("Continuation contents without musicShelfContinuation"));
        }
        sections.append(handleContinuationContents(shelf));
    } else if (appended.present) {
        // The newer form has no shelf object, so its rows are wrapped in a map with the one key
        // the handler reads.
        sections.append(handleContinuationContents(Map{{"contents"_key, appended.items}}));
    }
    SearchResult result{{"continuation"_key, byEndpoint ? continuationOf(token) : Value()}, {"sections"_key, sections}};
    if (!message.isNull()) {
        result.insert("message"_key, message);
    }
    return result;
}

List mergeSearchSuggestions(const QStringList& history, const QString& text, const Value& answer) {
    List suggestions;
    const QString needle = text.toLower();
    for (const QString& query : history) {
        // Both sides are lowered, so the text "Rock" finds the past query "indie ROCK".
        if (text.isEmpty() || query.toLower().contains(needle)) {
            suggestions.append(SuggestionMap{{u"type"_s, u"TEXT"_s}, {u"query"_s, query}, {u"isHistory"_s, true}});
        }
    }
    const Value& sectionsOfAnswer = nav(answer, {u"contents"_s});
    if (sectionsOfAnswer.isNull()) {
        return suggestions;
    }
    // The service's rows are added without comparing them to the past queries, so a query known to
    // both appears twice, the past one marked by "isHistory".
    for (const Value& section : sectionsOfAnswer.toList()) {
        const Value& rows = nav(section, {u"searchSuggestionsSectionRenderer"_s, u"contents"_s});
        if (rows.isNull()) {
            continue;
        }
        for (const Value& row : rows.toList()) {
            requireMap(row, "the suggestions");
            if (const Value& s = row[u"searchSuggestionRenderer"_s]; !s.isNull()) {
                suggestions.append(
                    SuggestionMap{{u"type"_s, u"TEXT"_s},
                                  {u"query"_s, nav(s, {u"navigationEndpoint"_s, u"searchEndpoint"_s, u"query"_s})}});
            } else if (const Value& r = row[u"musicResponsiveListItemRenderer"_s]; !r.isNull()) {
                suggestions.append(handleMusicResponsiveListItemRenderer(r));
            }
        }
    }
    return suggestions;
}

template <class Client>
Task<SearchResult> SearchMixin<Client>::search(QString query, SearchArgs args) {
    Map body = searchRequestBody(client().context(), query, args.endpoint, args.filter);
    QString endpoint = u"search"_s;
    // `args.endpoint` is read again after the wait, so only `additionalParams` may be moved out of
    // `args` here.
    const Value answer =
        co_await client().sendRequest(std::move(endpoint), std::move(body), std::move(args.additionalParams));
    co_return parseSearchResponse(answer, !args.endpoint.isNull());
}

template <class Client>
Task<List> SearchMixin<Client>::getSearchSuggestions(QString text) {
    const ClientSettings& settings = client().settings();
    // searchHistory is an optional callback; when it is not set, the past queries count as empty.
    // It is called before the request, so what it throws stops the request too.
    const QStringList history = settings.searchHistory ? settings.searchHistory() : QStringList();
    if (text.isEmpty()) {
        co_return mergeSearchSuggestions(history, text, Value());
    }
    QString endpoint = u"music/get_search_suggestions"_s;
    Map body{{u"input"_s, text}};
    const Value answer = co_await client().sendRequest(std::move(endpoint), std::move(body));
    co_return mergeSearchSuggestions(history, text, answer);
}

// The member templates are defined in this source file, so they must be instantiated here for
// other sources to link. Another Client type would need a line of its own.
template class SearchMixin<DEVuduv>;

}  // namespace tunora::devuduv
