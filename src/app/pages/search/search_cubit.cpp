/*
 * Runs searches on the music service, appends further result pages and fetches suggestions.
 * submit(), retry() and begin() lead to search(), which publishes Loading and ends in
 * showResults() or showFailure(); fetchNext() ends in the same two. A ticket taken before the wait
 * tells whether an answer still belongs to the current search. Suggestions are matched by a
 * counter of their own, so a search does not make them stale, nor they a search. UnderWay counts
 * the requests of all three kinds.
 */
#include "app/pages/search/search_cubit.h"

#include "app/registry/service_locator.h"
#include "app/views/item_actions.h"
#include "app/views/qml_guard.h"
#include "app/views/section_list_model.h"
#include "app/views/value_variant.h"
#include "devuduv/devuduv.h"
#include "platform/core/error.h"
#include "platform/core/log.h"
#include "services/history/search_history.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

// The sections of a search result; an empty or failed answer has none,
// which is a failure of the search. The client gives that empty result for
// a refused or unreadable answer too, so the text names no cause.
List sectionsOf(const Map& result) {
    const Value& sections = result.value(u"sections"_s);
    if (!sections.isList()) {
        throw ProgramError(u"The music service sent no search results."_s);
    }
    return sections.toList();
}

// A section without a contents list counts as empty, the same as one whose list has no entries.
bool hasRows(const Value& section) {
    const Value& contents = section[u"contents"_s];
    return contents.isList() && !contents.toList().isEmpty();
}

// Anything but text becomes a null Value, so continuation_ holds either a usable text or nothing.
Value continuationOf(const Map& result) {
    const Value& continuation = result.value(u"continuation"_s);
    return continuation.isText() ? continuation : Value();
}

}  // namespace

// ---- Suggestions ------------------------------------------------------------

SuggestionListModel::SuggestionListModel(QObject* parent) : ItemListModel(List(), parent) {
    setRowRules(RowRules::Search);
}

QVariant SuggestionListModel::data(const QModelIndex& index, int role) const {
    // isValid() already rules out negative rows, so the upper bound is the one left to check.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Map suggestion = itemAt(index.row());
    switch (role) {
        case IsTextRole: return suggestion.value(u"type"_s) == Value(u"TEXT"_s);
        case QueryRole: return suggestion.value(u"query"_s).textOr();
        // True only for a stored boolean true; a missing or differently typed value reads as
        // false.
        case IsHistoryRole: {
            const Value& history = suggestion.value(u"isHistory"_s);
            return history.isBool() && history.toBool();
        }
        default: return ItemListModel::data(index, role);
    }
}

QHash<int, QByteArray> SuggestionListModel::roleNames() const {
    // Starts from the base names, because data() hands the other roles on to the base class.
    QHash<int, QByteArray> names = ItemListModel::roleNames();
    names.insert(IsTextRole, "isText");
    names.insert(QueryRole, "query");
    names.insert(IsHistoryRole, "isHistory");
    return names;
}

// ---- The holder -------------------------------------------------------------

class SearchCubit::UnderWay {
  public:
    // A scope guard for one request: it adds one here and takes it off in the destructor, so a
    // return, an exception or a dropped coroutine all restore the count. The holder is a QPointer
    // since the coroutine's frame can outlive it.
    explicit UnderWay(SearchCubit* holder) : holder_(holder) { change(+1); }
    ~UnderWay() { change(-1); }
    // A copy would subtract a second time for a single addition.
    UnderWay(const UnderWay&) = delete;
    UnderWay& operator=(const UnderWay&) = delete;

  private:
    void change(int by) {
        if (holder_) {
            holder_->requestsUnderWay_ += by;
            Q_EMIT holder_->requestsUnderWayChanged();
        }
    }
    QPointer<SearchCubit> holder_;
};

SearchCubit::SearchCubit(QObject* parent)
    : PageCubit("SearchCubit", parent),
      sections_(new SectionListModel(this)),
      suggestions_(new SuggestionListModel(this)) {
    sections_->setRowRules(RowRules::Search);
}

SearchCubit::~SearchCubit() = default;

// Refused once begun, so the endpoint cannot change under a running search. An extra of another
// shape gives a null endpoint and isMore false.
bool SearchCubit::readExtra(const QVariant& extra) {
    if (begun()) {
        return false;
    }
    const Value value = fromVariant(extra);
    endpoint_ = value.isMap() && value[u"endpoint"_s].isMap() ? value[u"endpoint"_s] : Value();
    isMore_ = value.isMap() && value[u"isMore"_s].isBool() && value[u"isMore"_s].toBool();
    return true;
}

QString SearchCubit::queryText() const { return endpoint_.isMap() ? endpoint_[u"query"_s].textOr() : QString(); }

// Without an endpoint there is nothing to search yet; the page waits for submit().
void SearchCubit::begin() {
    if (!endpoint_.isNull()) {
        searchAgain();
    }
}

bool SearchCubit::isSubmittable(const QString& text) { return !text.trimmed().isEmpty(); }

// Trimming serves the blank test alone: two spaces are refused, while a word with spaces around it
// is searched as typed.
void SearchCubit::submit(const QString& text) {
    if (isSubmittable(text)) {
        start(search(text), "Searching");
    }
}

// The empty query means a search by the endpoint alone, which also leaves the search history
// untouched.
void SearchCubit::searchAgain() { start(search(QString()), "Searching"); }

void SearchCubit::retry() { start(search(lastQuery_), "Searching"); }

// Limited to Success, so Loading and Error do not count as an empty result. Sections that are
// present but hold no rows count as none, and so does an empty list.
bool SearchCubit::noResults() const {
    if (state() != State::Success) {
        return false;
    }
    const List& shown = sections_->sections();
    return std::none_of(shown.begin(), shown.end(), hasRows);
}

void SearchCubit::loadNext() { start(fetchNext(), "Loading the next results"); }

void SearchCubit::showLoading() {
    message_.clear();
    // Reset here because a next page still on its way is stale from now on and returns without
    // resetting it.
    loadingMore_ = false;
    publishLoading();
}

void SearchCubit::showResults(List sections, Value continuation, QString message, qsizetype appendedFrom) {
    message_ = std::move(message);
    loadingMore_ = false;
    continuation_ = std::move(continuation);
    // A list that is the very one the model holds has grown in place, so the model is told just
    // where the new part starts. With 3 sections shown and 2 added, appendedFrom is 3 and sections
    // 3 and 4 are new. Any other list replaces the old one.
    if (appendedFrom >= 0 && sections_->sections().identical(sections)) {
        sections_->sectionsAppended(appendedFrom);
    } else {
        sections_->setSections(std::move(sections));
    }
    publishSuccess();
}

// Also reached from a failed next page, so the results already shown are cleared then too, along
// with the continuation.
void SearchCubit::showFailure(const char* what, const QString& text) {
    logFailure(what, text);
    message_.clear();
    loadingMore_ = false;
    continuation_ = Value();
    sections_->setSections(List());
    publishError(text);
}

Task<> SearchCubit::search(QString query) {
    if (isClosed()) {
        co_return;
    }
    // Makes the tickets of earlier searches and page loads stale, so their late answers are
    // dropped.
    const Ticket ticket = newRequest();
    searched_ = true;
    lastQuery_ = query;
    showLoading();
    const UnderWay underWay(this);
    // Copied before the first wait, so the request uses the endpoint the search began with.
    const Value endpoint = endpoint_;
    try {
        if (!query.isEmpty()) {
            co_await services::SearchHistory::record(query);
            // A newer search does not stop this one (its answer is dropped
            // below); a page that has gone does.
            if (!ticket.open()) {
                co_return;
            }
        }
        devuduv::SearchArgs args;
        args.endpoint = endpoint;
        const devuduv::SearchResult result = co_await sl().get<devuduv::DEVuduv>().search(query, std::move(args));
        // live() asks more than open() above: a newer search fails it even while the page is still
        // there.
        if (!ticket.live()) {
            co_return;
        }
        List sections = sectionsOf(result);
        showResults(std::move(sections), continuationOf(result), result.value(u"message"_s).textOr());
    } catch (const std::exception& error) {
        // sectionsOf() throws inside the block too, so an answer without sections arrives here as
        // a failure. A stale search fails silently, leaving the newer one's state alone.
        if (ticket.live()) {
            showFailure("Searching", describe(error));
        }
    }
}

Task<> SearchCubit::fetchNext() {
    if (isClosed() || !mayFetchNext(state() == State::Success, loadingMore_, continuation_)) {
        co_return;
    }
    // A search started from now on makes this ticket stale, so a late next
    // page never joins the results that replaced the ones it continues.
    const Ticket ticket = currentRequest();
    // Set before the wait so that a second call made meanwhile passes it to mayFetchNext().
    // Publishing Success again announces it while the results stay on screen.
    loadingMore_ = true;
    publishSuccess();

    const UnderWay underWay(this);
    devuduv::SearchArgs args;
    args.endpoint = endpoint_;
    args.additionalParams = continuation_.textOr();
    try {
        const devuduv::SearchResult result = co_await sl().get<devuduv::DEVuduv>().search(QString(), std::move(args));
        if (!ticket.live()) {
            co_return;
        }
        const List next = sectionsOf(result);
        // The old sections followed by the new: the shared list grows, so
        // the shelves already shown stay as they are.
        List all = sections_->sections();
        // Read before the loop, because afterwards the size includes the new sections and the
        // place where they start is lost.
        const qsizetype before = all.size();
        for (const Value& section : next) {
            all.append(section);
        }
        showResults(std::move(all), continuationOf(result), QString(), before);
    } catch (const std::exception& error) {
        if (ticket.live()) {
            showFailure("Loading the next results", describe(error));
        }
    }
}

// A failure ends as an empty list, so the caller needs no error path and the old suggestions are
// replaced by none.
Task<List> SearchCubit::getSuggestions(QString text) {
    // The holder may be gone when the answer comes: its logger is copied.
    const Logger logger = log();
    try {
        List suggestions = co_await sl().get<devuduv::DEVuduv>().getSearchSuggestions(std::move(text));
        co_return suggestions;
    } catch (const std::exception& error) {
        logger.info(u"Suggestions failed: "_s + describe(error));
        co_return List();
    }
}

void SearchCubit::requestSuggestions(const QString& text) {
    // Numbers the request so that late answers can be told. If request 1 is answered after request
    // 2 was made, 1 no longer equals the counter and its list is dropped.
    const std::uint64_t generation = ++suggestionGeneration_;
    QPointer<SearchCubit> self(this);
    // Everything is passed as a parameter, which the coroutine's frame keeps. Captures would live
    // in this local lambda, which is gone when the function returns.
    auto publish = [](QPointer<SearchCubit> holder, std::uint64_t asked, Task<List> pending) -> Task<> {
        const UnderWay underWay(holder.data());
        List suggestions = co_await std::move(pending);
        // The pointer is tested first, since the other two conditions read the holder.
        if (holder && !holder->isClosed() && asked == holder->suggestionGeneration_) {
            holder->suggestions_->setItems(std::move(suggestions));
        }
    };
    start(publish(self, generation, getSuggestions(text)), "Asking for suggestions");
}

void SearchCubit::openMore(int section) {
    const List& shown = sections_->sections();
    if (section < 0 || section >= shown.size()) {
        return;
    }
    const Value& trailing = shown.at(section)[u"trailing"_s];
    // A section without a trailing endpoint has no further page to open, so the call does nothing.
    if (!trailing.isMap() || trailing[u"endpoint"_s].isNull()) {
        return;
    }
    const Value endpoint = trailing[u"endpoint"_s];
    guarded(log(), "Opening a more page", [&endpoint] {
        // The two keys are those readExtra() looks for, so the opened page gets an endpoint and
        // its begin() searches at once.
        itemActions().push(u"/search"_s, Map{{u"endpoint"_s, endpoint}, {u"isMore"_s, true}});
    });
}

}  // namespace tunora::app
