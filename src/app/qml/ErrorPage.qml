import QtQuick
import Tunora.L10n
import Tunora.Views

// The page of a location that matches no route, and of a page whose QML
// failed to load (the navigator logs why): a short text saying so, centred.
// It takes the route's extra as every page does, and does not read it.
Item {
    id: page
    objectName: "errorPage"
    property var extra

    EmptyState {
        objectName: "errorPageText"
        anchors.centerIn: parent
        width: parent.width - 2 * AppTheme.spacing
        text: S.Page_Not_Found
    }
}
