import QtQuick
import Tunora.State

// Closes the top page of the current navigator; on a branch's root page it
// does nothing. The arrow points to where reading starts: right, right to
// left.
AdaptiveIconButton {
    objectName: "backButton"
    icon.name: LayoutMirroring.enabled ? AdaptiveIcons.forward : AdaptiveIcons.back
    onClicked: Router.pop()
}
