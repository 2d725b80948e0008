#pragma once

// Router: the program's navigation state, one per process. Four branches
// keep a stack of pages each, which survives switching branches; "/player"
// covers the shell while it is open.
//
// - go(location): replaces the current location by the target's; the branch
//   that holds the target becomes current and its stack becomes the chain of
//   routes down to the target (closing the player).
// - push(location): opens the target above the current location of the
//   branch that holds it (which becomes current); "/player" opens the player.
// - pop(): closes the player when it is open, else the top page of the
//   current branch when there is one above its root; a page pushed from
//   another branch returns to the branch that pushed it (a browse page opened
//   from search goes back to search).
// - goBranch(i): shows branch i as it was left; asked for the current branch
//   it returns that branch to its root page.
//
// A location that matches no route opens an error page in the current
// branch. QML reads the router as the singleton `Router`; the pages' views
// follow stackChanged().

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>

#include <array>

class QQmlEngine;
class QJSEngine;

namespace tunora::app {

struct RouteSpec;

class Router : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int currentBranch READ currentBranch NOTIFY currentBranchChanged)
    Q_PROPERTY(bool playerOpen READ playerOpen NOTIFY playerChanged)
    Q_PROPERTY(QVariant playerExtra READ playerExtra NOTIFY playerChanged)

  public:
    // One page of a branch's stack. `key` is unique for the life of the
    // router, so a view can tell an entry it shows from a new one.
    struct Entry {
        QString path;
        QVariant extra;
        quint64 key = 0;
        QString page;  // the page component's name; "ErrorPage" for no route
        // The branch that pushed this page when it is not the page's own;
        // -1 otherwise.
        int returnBranch = -1;
    };

    // Not default-constructible, so that QML takes the process-wide router
    // from create() instead of making one of its own.
    explicit Router(QObject* parent);

    static Router& instance();
    // The QML singleton: the process-wide router, owned by C++.
    static Router* create(QQmlEngine* qml, QJSEngine* js);

    int currentBranch() const { return current_; }
    bool playerOpen() const { return playerOpen_; }
    QVariant playerExtra() const { return playerExtra_; }

    Q_INVOKABLE void go(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE void push(const QString& location, const QVariant& extra = {});
    Q_INVOKABLE bool pop();
    Q_INVOKABLE void goBranch(int index);

    // The pages of a branch, root first: maps with "path", "page", "extra"
    // and "key".
    Q_INVOKABLE QVariantList stack(int branch) const;
    const QList<Entry>& entries(int branch) const;
    // The path of the top page of the current branch ("/player" while the
    // player is open).
    Q_INVOKABLE QString location() const;

    // Back to the initial location "/" with every stack at its root.
    void reset();

  Q_SIGNALS:
    void stackChanged(int branch);
    void currentBranchChanged();
    void playerChanged();

  private:
    // The route of a location in one of the branches; for no route (the
    // error page opens) or "/player" (the player opens) none, the work done.
    const RouteSpec* branchRouteOf(const QString& location, const QVariant& extra);
    Entry entryFor(const RouteSpec& route, const QVariant& extra);
    Entry errorEntry(const QString& location);
    void setCurrent(int branch);
    void closePlayer();

    std::array<QList<Entry>, 4> stacks_;
    int current_ = 0;
    bool playerOpen_ = false;
    QVariant playerExtra_;
    quint64 nextKey_ = 1;
};

}  // namespace tunora::app
