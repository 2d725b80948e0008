import QtQuick
import Tunora.State

// Closes the top page of the current navigator; on a branch's root page it
// does nothing.
AdaptiveIconButton {
    objectName: "backButton"
    icon.name: AdaptiveIcons.back
    onClicked: Router.pop()
}
