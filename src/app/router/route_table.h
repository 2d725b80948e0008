#pragma once

// The program's route table: every page, the path that leads to it and the
// branch of the navigation shell that holds it.
//
// Paths nest: a page of a child route opens above its parent's page in the
// same branch ("/saved/downloads_page" above "/saved"). The four branch
// roots are "/", "/search", "/saved" and "/settings"; "/player" lies outside
// the shell and covers it.

#include <QList>
#include <QString>

#include <optional>

namespace tunora::app {

struct RouteSpec {
    QString path;     // full path
    QString page;     // the QML page component's name
    int branch = -1;  // -1: outside the shell ("/player")
    QString parent;   // full path of the parent route; empty for a root
};

inline constexpr int kBranchCount = 4;
inline constexpr const char kPlayerPath[] = "/player";

const QList<RouteSpec>& routeTable();

// The route of a location (its path, without query), or none.
const RouteSpec* findRoute(const QString& location);

// The chain of routes from the branch root down to `route`, root first.
QList<const RouteSpec*> routeChain(const RouteSpec& route);

// The root route of each branch.
const RouteSpec& branchRoot(int branch);

}  // namespace tunora::app
