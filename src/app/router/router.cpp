/*
 * Turns locations into changes of the branch stacks and the player state. go() and push() first
 * pass through branchRouteOf(), which deals with unknown locations and the player itself, and then
 * build entries for the branch that holds the route. State is written before its signal goes out,
 * and stackChanged() comes before the switch of branch, so its listeners may still see the old
 * current branch. No stack is ever empty: reset() fills each one and pop() leaves the root.
 */
#include "app/router/router.h"

#include "app/router/route_table.h"
#include "platform/core/log.h"

#include <QQmlEngine>

using namespace Qt::Literals::StringLiterals;

namespace tunora::app {

namespace {
const Logger& log() {
    static const Logger logger("Router");
    return logger;
}
}  // namespace

// reset() runs here so that each stack has its root before location() or pop() can look at it.
Router::Router(QObject* parent) : QObject(parent) { reset(); }

Router& Router::instance() {
    static Router router(nullptr);
    return router;
}

Router* Router::create(QQmlEngine*, QJSEngine*) {
    Router* router = &instance();
    // The router is a static object, so the QML engine must not take ownership and delete it.
    QQmlEngine::setObjectOwnership(router, QQmlEngine::CppOwnership);
    return router;
}

Router::Entry Router::entryFor(const RouteSpec& route, const QVariant& extra) {
    // Each entry takes a fresh key, even for a path already shown, so a view sees a second visit
    // as a new page.
    return Entry{route.path, extra, nextKey_++, route.page};
}

Router::Entry Router::errorEntry(const QString& location) {
    log().warning(u"No route for "_s + location);
    return Entry{location, {}, nextKey_++, u"ErrorPage"_s};
}

void Router::reset() {
    for (int b = 0; b < kBranchCount; ++b) {
        stacks_[b] = {entryFor(branchRoot(b), {})};
        Q_EMIT stackChanged(b);
    }
    closePlayer();
    setCurrent(0);
}

void Router::setCurrent(int branch) {
    if (branch != current_) {
        current_ = branch;
        Q_EMIT currentBranchChanged();
    }
}

void Router::closePlayer() {
    if (playerOpen_) {
        playerOpen_ = false;
        playerExtra_ = {};
        Q_EMIT playerChanged();
    }
}

// A null result means that the location has been dealt with and its signal sent, so callers just
// return.
const RouteSpec* Router::branchRouteOf(const QString& location, const QVariant& extra) {
    const RouteSpec* route = findRoute(location);
    if (route == nullptr) {
        stacks_[current_].append(errorEntry(location));
        Q_EMIT stackChanged(current_);
        return nullptr;
    }
    if (route->branch < 0) {
        playerOpen_ = true;
        playerExtra_ = extra;
        Q_EMIT playerChanged();
        return nullptr;
    }
    return route;
}

void Router::go(const QString& location, const QVariant& extra) {
    const RouteSpec* route = branchRouteOf(location, extra);
    if (route == nullptr) {
        return;
    }
    QList<Entry> stack;
    const QList<const RouteSpec*> chain = routeChain(*route);
    for (const RouteSpec* r : chain) {
        // Pages kept from the old stack keep their state; the rest are new.
        const qsizetype i = stack.size();
        // Entries are compared by position. With "/saved" and "/saved/downloads_page" open, going
        // to "/saved/downloads_page/downloading_page" keeps both entries with their keys and adds
        // a third. The target itself is made anew even if it was open, so that it takes the new
        // extra.
        const QList<Entry>& old = stacks_[route->branch];
        if (r != route && i < old.size() && old[i].path == r->path) {
            stack.append(old[i]);
        } else {
            stack.append(entryFor(*r, r == route ? extra : QVariant()));
        }
    }
    stacks_[route->branch] = std::move(stack);
    Q_EMIT stackChanged(route->branch);
    closePlayer();
    setCurrent(route->branch);
}

void Router::push(const QString& location, const QVariant& extra) {
    const RouteSpec* route = branchRouteOf(location, extra);
    if (route == nullptr) {
        return;
    }
    Entry entry = entryFor(*route, extra);
    // Has to run before setCurrent() below, while current_ is still the branch the push came from.
    // A push within one branch leaves -1.
    if (route->branch != current_) {
        entry.returnBranch = current_;
    }
    stacks_[route->branch].append(std::move(entry));
    Q_EMIT stackChanged(route->branch);
    closePlayer();
    setCurrent(route->branch);
}

bool Router::pop() {
    if (playerOpen_) {
        closePlayer();
        return true;
    }
    QList<Entry>& stack = stacks_[current_];
    // The root page stays; false tells the caller that there was nothing to close.
    if (stack.size() <= 1) {
        return false;
    }
    const int returnBranch = stack.takeLast().returnBranch;
    Q_EMIT stackChanged(current_);
    if (returnBranch >= 0) {
        setCurrent(returnBranch);
    }
    return true;
}

void Router::goBranch(int index) {
    if (index < 0 || index >= kBranchCount) {
        return;
    }
    if (index == current_) {
        QList<Entry>& stack = stacks_[index];
        if (stack.size() > 1) {
            // Shrinking keeps the root's entry and its key, so its view can stay.
            stack.resize(1);
            Q_EMIT stackChanged(index);
        }
        return;
    }
    setCurrent(index);
}

// Unlike stack(), which answers a bad index with an empty list, at() throws std::out_of_range; a
// negative branch becomes a huge index and throws too.
const QList<Router::Entry>& Router::entries(int branch) const { return stacks_.at(static_cast<std::size_t>(branch)); }

QVariantList Router::stack(int branch) const {
    QVariantList list;
    if (branch < 0 || branch >= kBranchCount) {
        return list;
    }
    for (const Entry& e : stacks_[branch]) {
        list.append(QVariantMap{{u"path"_s, e.path}, {u"page"_s, e.page}, {u"extra"_s, e.extra}, {u"key"_s, e.key}});
    }
    return list;
}

QString Router::location() const {
    if (playerOpen_) {
        return QString::fromLatin1(kPlayerPath);
    }
    return stacks_[current_].back().path;
}

}  // namespace tunora::app
