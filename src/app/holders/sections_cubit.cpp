#include "app/holders/sections_cubit.h"

#include "app/views/item_rules.h"
#include "platform/core/error.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {

Value continuationOf(const Map& page) {
    const Value& continuation = page.value(u"continuation"_s);
    return continuation.isText() ? continuation : Value();
}

List listOf(const Value& value) { return value.isList() ? value.toList() : List(); }

// What a first page without shelves, header or continuation shows: the
// client's answer to a refused or unreadable request, whose cause it does
// not hand on.
const QString kNothingSent = u"This page could not be loaded."_s;

// The items a next page brings, over all its sections.
qsizetype itemCount(const List& sections) {
    qsizetype count = 0;
    for (const Value& section : sections) {
        count += listOf(section[u"contents"_s]).size();
    }
    return count;
}

}  // namespace

SectionsCubit::SectionsCubit(const char* category, QObject* parent)
    : PageCubit(category, parent), sections_(new SectionListModel(this)) {}

SectionsCubit::~SectionsCubit() = default;

void SectionsCubit::load() { start(fetch(), "Loading the page"); }

void SectionsCubit::reload() { start(refresh(), "Refreshing the page"); }

void SectionsCubit::loadNext() { start(fetchNext(), "Loading the next page"); }

void SectionsCubit::contentFits() {
    // The view tells on every change of its size or rows, also while a page
    // loads: only a tell while a next page may load asks for one.
    if (mayLoadNext()) {
        loadNext();
    }
}

Task<> SectionsCubit::fetch() { return loadFirstPage(true); }

Task<> SectionsCubit::refresh() { return loadFirstPage(false); }

bool SectionsCubit::mayLoadNext() const {
    return !isClosed() && mayFetchNext(state() == State::Success, loadingMore_ || loadingFirst_, continuation_);
}

void SectionsCubit::logPageFailure(const char* what, const QString& text) const {
    const QString name = pageName();
    logFailure(what, name.isEmpty() ? text : text + u" ("_s + name + u')');
}

void SectionsCubit::fail(const char* what, const QString& text) {
    logPageFailure(what, text);
    loadingFirst_ = false;
    refreshing_ = false;
    loadingMore_ = false;
    continuation_ = Value();
    sections_->setSections(List());
    publishError(text);
}

void SectionsCubit::keepShown(const char* what, const QString& text) {
    logPageFailure(what, text);
    loadingFirst_ = false;
    refreshing_ = false;
    loadingMore_ = false;
    continuation_ = Value();
    publishSuccess();
}

Task<> SectionsCubit::loadFirstPage(bool showLoading) {
    if (isClosed()) {
        co_return;
    }
    const Ticket ticket = newRequest();
    loadingFirst_ = true;
    refreshing_ = !showLoading;
    if (showLoading) {
        loadingMore_ = false;
        publishLoading();
    } else {
        Q_EMIT stateChanged();
    }

    Map result;
    std::optional<QString> failure;
    try {
        Task<Map> pending = firstPage();
        result = co_await std::move(pending);
    } catch (const std::exception& error) {
        failure = describe(error);
    } catch (...) {
        failure = u"Unknown failure"_s;
    }
    // Nothing of the holder is touched before this test: it may be gone.
    if (!ticket.live()) {
        co_return;
    }
    settle(result, failure, &SectionsCubit::showFirstPage, "Loading the page");
}

void SectionsCubit::settle(const Map& page, std::optional<QString> failure, void (SectionsCubit::*show)(const Map&),
                           const char* what) {
    if (!failure) {
        try {
            (this->*show)(page);
            return;
        } catch (const std::exception& error) {
            failure = describe(error);
        }
    }
    // Only a state that shows shelves has any to keep: a failure during
    // Loading or over Error is the Error state for every holder.
    if (keepsShownOnFailure() && state() == State::Success) {
        keepShown(what, *failure);
        return;
    }
    fail(what, *failure);
}

void SectionsCubit::showFirstPage(const Map& result) {
    const Value& sections = result.value(u"sections"_s);
    if (!sections.isList()) {
        throw ProgramError(u"The page holds no list of sections"_s);
    }
    if (sections.toList().isEmpty() && !result.value(u"header"_s).isMap() && continuationOf(result).isNull()) {
        throw Error(kNothingSent);
    }
    firstPageArrived(result);
    loadingFirst_ = false;
    refreshing_ = false;
    loadingMore_ = false;
    continuation_ = continuationOf(result);
    sections_->setSections(sections.toList());
    publishSuccess();
}

Task<> SectionsCubit::fetchNext() {
    if (!mayLoadNext()) {
        co_return;
    }
    // A first page started from now on makes this ticket stale, so a late
    // next page never joins the shelves that replaced the ones it continues.
    const Ticket ticket = currentRequest();
    loadingMore_ = true;
    publishSuccess();
    QString continuation = continuation_.toText();

    Map page;
    std::optional<QString> failure;
    for (int empty = 1;; ++empty) {
        try {
            Task<Map> pending = nextPage(continuation);
            page = co_await std::move(pending);
        } catch (const std::exception& error) {
            failure = describe(error);
        } catch (...) {
            failure = u"Unknown failure"_s;
        }
        if (!ticket.live()) {
            co_return;
        }
        // A page without items shows nothing new, so the view will not ask
        // again: follow its continuation here, unless it names the page
        // just asked for (a loop) or too many came empty in a row.
        const Value next = continuationOf(page);
        if (failure || itemCount(listOf(page.value(u"sections"_s))) > 0 || next.isNull() ||
            next.toText() == continuation || empty >= kMostEmptyPages) {
            break;
        }
        continuation = next.toText();
    }
    settle(page, failure, &SectionsCubit::showNextPage, "Loading the next page");
}

void SectionsCubit::showNextPage(const Map& page) {
    const List next = listOf(page.value(u"sections"_s));
    loadingMore_ = false;
    if (itemCount(next) == 0) {
        // Nothing to continue (also what a failed request reads as): the
        // shelves shown stay, and paging ends.
        continuation_ = Value();
        publishSuccess();
        return;
    }
    continuation_ = continuationOf(page);
    // The shown list and its shelves are shared with the model: they grow in
    // place, so the shelves on screen keep their rows and their places.
    List shown = sections_->sections();
    if (page.value(u"addToLast"_s) == Value(true) && !shown.isEmpty() && shown.at(shown.size() - 1).isMap()) {
        const qsizetype last = shown.size() - 1;
        Map shelf = shown.at(last).toMap();
        if (!shelf.value(u"contents"_s).isList()) {
            shelf.insert(u"contents"_s, List());
        }
        List contents = shelf.value(u"contents"_s).toList();
        const qsizetype before = contents.size();
        for (const Value& item : listOf(next.at(0)[u"contents"_s])) {
            contents.append(item);
        }
        sections_->shelfGrew(int(last), before);
    } else {
        const qsizetype before = shown.size();
        for (const Value& section : next) {
            shown.append(section);
        }
        sections_->sectionsAppended(before);
    }
    publishSuccess();
}

}  // namespace tunora::app
