#pragma once

// SectionsCubit: the base of the holders of paged result pages (the home
// feed, a chip page, a browse page, the "more" pages). It owns the page's
// shelves as a SectionListModel and pages them; a subclass says how a first
// page and a next page are fetched.
//
// States (PageCubit's): Loading, Success with the shelves, a continuation or
// none, and loadingMore while the next page loads; Error with the failure's
// text, which drops the shelves (unless the subclass keeps them, below).
//
// - fetch(): publishes Loading, then the first page. refresh(): the same
//   without Loading, so the old shelves stay until the new ones replace
//   them; refreshing() is set meanwhile. Either makes every request started
//   before it stale, a next page under way included: its answer is dropped,
//   never added to the new shelves. A first page that holds no shelf, no
//   header and no continuation is a failure: it is what the client gives
//   for an answer refused (a status other than 200) or unreadable ("{}").
// - fetchNext(): only from Success, with no load under way (neither a next
//   page nor a first page) and a continuation present (mayFetchNext()); the
//   view asks exactly at the end of its scroll (atScrollEnd()). A next page
//   is added in place:
//     * an answer marked "addToLast" (a continued shelf) adds its items to
//       the last shelf shown;
//     * any other answer's sections follow the shown ones;
//     * an answer without items that hands out a new continuation is
//       followed at once, within the same fetchNext() (nothing new shows,
//       so the view would never ask again), up to kMostEmptyPages in a row;
//     * an answer that adds no items (nothing to continue, also after a
//       failed request) ends paging and keeps what is shown.
//   A failure thrown while the page is read publishes Error.
// - keepsShownOnFailure(): a subclass whose shelves outweigh a failure (a
//   long browse page) keeps them instead: a next page or a refresh that
//   fails while Success is shown leaves the shelves as they are, ends
//   paging and publishes Success again; the failure is only logged.
// - contentFits(): the view tells that its content is shorter than itself,
//   so it can never scroll to its end; the holder then asks for the next
//   page itself whenever one may load (the view tells again after each
//   next page, so a page that still fits goes on asking).
//
// Requests run in the subclass's firstPage() and nextPage(). Their tasks
// may outlive the holder: once started they must not touch it (take what
// they need by value before their first await).

#include "app/holders/page_cubit.h"
#include "app/views/section_list_model.h"
#include "platform/value/value.h"

#include <QString>

#include <optional>

namespace tunora::app {

// The base by its full name: QML's tools read it from the type description.
class SectionsCubit : public tunora::app::PageCubit {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A page's holder is made by its page")
    Q_PROPERTY(tunora::app::SectionListModel* sections READ sections CONSTANT)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasContinuation READ hasContinuation NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY stateChanged)

  public:
    // Pages without items, each handing out a new continuation, followed in
    // a row before paging ends: a service that keeps sending empty pages
    // must not keep the holder asking for ever.
    static constexpr int kMostEmptyPages = 5;

    ~SectionsCubit() override;

    SectionListModel* sections() const { return sections_; }
    bool loadingMore() const { return loadingMore_; }
    bool hasContinuation() const { return !continuation_.isNull(); }
    const Value& continuation() const { return continuation_; }
    bool refreshing() const { return refreshing_; }

    // Each ends once its answer is published or dropped.
    Task<> fetch();
    Task<> refresh();
    Task<> fetchNext();

    // The page's actions, started without waiting.
    Q_INVOKABLE void load();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadNext();
    Q_INVOKABLE void contentFits();

  protected:
    explicit SectionsCubit(const char* category, QObject* parent = nullptr);

    // The first page's load.
    void begin() override { load(); }

    // The first page: a BrowseResult ("sections", "continuation", and what
    // else the subclass keeps through firstPageArrived()). An answer without
    // a list of "sections" is a failure.
    virtual Task<Map> firstPage() = 0;
    // The page after the one that handed out `continuation`: a BrowseResult
    // of a next page, or an empty map when there was nothing to continue.
    virtual Task<Map> nextPage(QString continuation) = 0;
    // The first page has arrived and is about to be shown: a subclass takes
    // what else it holds (a header, chips). Runs only for a live request.
    virtual void firstPageArrived(const Map& result) { (void)result; }
    // Whether a failure while shelves are shown keeps them (see above).
    virtual bool keepsShownOnFailure() const { return false; }
    // Names the page in the log of a failure ("" for none); never a secret.
    virtual QString pageName() const { return {}; }

  private:
    Task<> loadFirstPage(bool showLoading);
    // Once a page's request has ended and its ticket is live: shows the page,
    // or the failure (the request's, or one while showing it).
    void settle(const Map& page, std::optional<QString> failure, void (SectionsCubit::*show)(const Map&),
                const char* what);
    void showFirstPage(const Map& result);
    void showNextPage(const Map& page);
    // Publishes Error with `text`: the shelves go, and so does paging.
    void fail(const char* what, const QString& text);
    // Logs the failure and publishes Success with the shelves shown; paging
    // ends.
    void keepShown(const char* what, const QString& text);
    void logPageFailure(const char* what, const QString& text) const;
    bool mayLoadNext() const;

    SectionListModel* sections_;
    Value continuation_;
    bool loadingMore_ = false;
    bool refreshing_ = false;
    // The newest first-page request has not answered yet.
    bool loadingFirst_ = false;
};

}  // namespace tunora::app
