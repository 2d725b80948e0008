#pragma once

// SearchCubit: the state holder of the search page. It runs the searches of
// the page through the music-service client, writes the search-history
// record (services/history/search_history.h) and pages a "more" page's results.
//
// A PageCubit: Loading (the initial state, and while a search runs), Success
// (the sections, a continuation or none, and loadingMore while the next page
// loads) and Error (the failure's text, which drops the sections; a next page
// that fails is an error too). The sections are a SectionListModel over the
// shared list of the current result; rows follow the search page's rules
// (RowRules::Search).
//
// Only the newest request publishes, as the base rules: every search() takes
// a new request and a search, or a next page of the result it continues,
// whose ticket is stale when it answers changes nothing. Suggestions have a
// generation of their own. Nothing publishes once the page has closed the
// holder, or once it is gone.
//
// The client is the registry's (sl()), looked up as each request starts; it
// must outlive the holder's requests. Without one a search is an error and
// suggestions are none.

#include "app/holders/page_cubit.h"
#include "app/views/item_list_model.h"
#include "app/views/section_list_model.h"
#include "platform/async/task.h"
#include "platform/value/value.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace tunora::app {

// The suggestions of the search field: {"type": "TEXT", "query",
// "isHistory"?} rows and the service's item rows, which act as result rows.
class SuggestionListModel : public tunora::app::ItemListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Suggestions are made by their search holder")

  public:
    enum SuggestionRole {
        IsTextRole = PlaysRole + 1,  // a text suggestion, not an item
        QueryRole,
        IsHistoryRole,
    };

    explicit SuggestionListModel(QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

class SearchCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    // The extra is {"endpoint": a search endpoint, "isMore": bool}, or
    // nothing for the Search tab. Read until the holder begins.
    Q_PROPERTY(bool isMore READ isMore NOTIFY extraChanged)
    Q_PROPERTY(bool hasEndpoint READ hasEndpoint NOTIFY extraChanged)
    // The endpoint's "query", or "": with one the page's bar shows it.
    Q_PROPERTY(QString queryText READ queryText NOTIFY extraChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasContinuation READ hasContinuation NOTIFY stateChanged)
    // Loading because a search runs (the Search tab's page is Loading and
    // empty until its first submit).
    Q_PROPERTY(bool searching READ searching NOTIFY stateChanged)
    // Success without a single row to show.
    Q_PROPERTY(bool noResults READ noResults NOTIFY stateChanged)
    // The service's own text in place of results ("No results found"), or
    // "" when it sent none.
    Q_PROPERTY(QString message READ message NOTIFY stateChanged)
    Q_PROPERTY(tunora::app::SectionListModel* sections READ sections CONSTANT)
    Q_PROPERTY(tunora::app::SuggestionListModel* suggestions READ suggestions CONSTANT)
    // Searches, next pages and suggestion requests not yet answered,
    // including those whose answer will be dropped as superseded.
    Q_PROPERTY(int requestsUnderWay READ requestsUnderWay NOTIFY requestsUnderWayChanged)

  public:
    explicit SearchCubit(QObject* parent = nullptr);
    ~SearchCubit() override;

    bool isMore() const { return isMore_; }
    bool hasEndpoint() const { return !endpoint_.isNull(); }
    QString queryText() const;
    const Value& endpoint() const { return endpoint_; }

    bool loadingMore() const { return loadingMore_; }
    bool hasContinuation() const { return !continuation_.isNull(); }
    bool searching() const { return state() == State::Loading && searched_; }
    bool noResults() const;
    QString message() const { return message_; }
    const Value& continuation() const { return continuation_; }
    SectionListModel* sections() const { return sections_; }
    SuggestionListModel* suggestions() const { return suggestions_; }
    int requestsUnderWay() const { return requestsUnderWay_; }

    // Runs one search of `query` as typed; ends when it has published.
    Task<> search(QString query);
    // Loads the next page of the results when the state allows (Success,
    // not loading more, a continuation).
    Task<> fetchNext();
    // The client's suggestions for `text`; an empty list on any failure.
    Task<List> getSuggestions(QString text);

    // The page's actions, started without waiting.
    Q_INVOKABLE void submit(const QString& text);
    Q_INVOKABLE void searchAgain();
    // Runs the last search again, with the text it was made with.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void loadNext();
    // Publishes the suggestions for `text` into suggestions().
    Q_INVOKABLE void requestSuggestions(const QString& text);
    // A section's trailing button: its "more" page.
    Q_INVOKABLE void openMore(int section);

    // Whether the field's text is a query to submit: not blank.
    Q_INVOKABLE static bool isSubmittable(const QString& text);

  Q_SIGNALS:
    void requestsUnderWayChanged();

  protected:
    bool readExtra(const QVariant& extra) override;
    // With an endpoint, its search.
    void begin() override;

  private:
    void showLoading();
    // `appendedFrom`: the shown list grew in place from that index.
    void showResults(List sections, Value continuation, QString message = QString(), qsizetype appendedFrom = -1);
    void showFailure(const char* what, const QString& text);
    // Counts a request from its start to its end (RAII over the holder).
    class UnderWay;

    Value endpoint_;
    bool isMore_ = false;

    QString message_;
    // The text of the newest search (empty for an endpoint's).
    QString lastQuery_;
    bool loadingMore_ = false;
    Value continuation_;
    SectionListModel* sections_;
    SuggestionListModel* suggestions_;

    int requestsUnderWay_ = 0;
    // A search has started: the Search tab's page is Loading before it too.
    bool searched_ = false;
    std::uint64_t suggestionGeneration_ = 0;
};

}  // namespace tunora::app
