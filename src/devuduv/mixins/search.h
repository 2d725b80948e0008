#pragma once

// The catalogue search and the search box's suggestions: SearchMixin, and
// its pure halves, the filter table, the request body and the parse of the
// service's answers. search() posts searchRequestBody() to "search" and hands
// the answer to parseSearchResponse(); getSearchSuggestions() posts
// {"input": text} to "music/get_search_suggestions" (only for a non-empty
// text) and hands the answer with the past queries to mergeSearchSuggestions().

#include "devuduv/mixins/parsers.h"
#include "platform/async/task.h"

#include <QStringList>

#include <optional>

namespace tunora::devuduv {

// SearchResult: {"continuation": continuation string or null, "sections":
// list of SectionMap, and "message": the service's text in place of results
// ("No results found") when it sent one}; an empty map for an empty answer.
using SearchResult = Map;
// SuggestionMap: {"type": "TEXT", "query", "isHistory": true} for a past
// query, {"type": "TEXT", "query"} for the service's text suggestion, or an
// ItemMap for its item suggestion.
using SuggestionMap = Map;

// The filters a search admits, in the order its refusal lists them.
const QStringList& searchFilters();

// The "params" of a filter; none for no filter. Throws ProgramError for a
// filter that has no parameter at all.
std::optional<QString> getSearchParams(const std::optional<QString>& filter);

// The body of a search: a copy of `context`, the filter's "params", then
// "query", or, with an endpoint (a shelf's search link), every entry of the
// endpoint. Throws ProgramError, before anything else, for a filter outside
// searchFilters().
Map searchRequestBody(const Map& context, const QString& query, const Value& endpoint,
                      const std::optional<QString>& filter);

// The sections of a search answer: the top-result card, the song shelves,
// and, for an answer that continues a shelf, that shelf as an untitled
// column. "continuation" is set only when the search was made `byEndpoint`
// and the answer names a next page. A result list that is present but empty
// gives no sections.
// Throws ProgramError (NavError) for a non-empty answer without a result
// list, entries that are not maps, continuation contents without
// "musicShelfContinuation", or any malformed shelf.
SearchResult parseSearchResponse(const Value& answer, bool byEndpoint);

// The suggestions for `text`: the past queries (in the order given) that
// contain it, ignoring case, all of them for an empty text, and then the
// service's rows of `answer` (null or an empty map when no request was made
// or it failed).
List mergeSearchSuggestions(const QStringList& history, const QString& text, const Value& answer);

// The named arguments of search().
struct SearchArgs {
    // A search endpoint from a section's "trailing" entry: its "query" and
    // "params" are sent instead of the query and the filter's parameter.
    Value endpoint{};
    // A continuation string of an earlier page of that endpoint's results.
    QString additionalParams{};
    // One of searchFilters(), or none.
    std::optional<QString> filter{};
};

// `Client` is the class that derives from YTClient and this mixin.
//
// Error contract: search() throws ProgramError for a filter outside
// searchFilters() (before any request) and for a malformed answer (see
// parseSearchResponse); a failed request gives an empty result. Suggestions
// pass on what the client's searchHistory() throws (ClientSettings); a failed
// request leaves only the past queries.
template <class Client>
class SearchMixin {
  public:
    Task<SearchResult> search(QString query, SearchArgs args = {});
    // The past queries of the client's settings that contain `text`, then
    // the service's suggestions for it.
    Task<List> getSearchSuggestions(QString text);

  protected:
    SearchMixin() = default;
    ~SearchMixin() = default;

  private:
    Client& client() { return static_cast<Client&>(*this); }
};

}  // namespace tunora::devuduv
