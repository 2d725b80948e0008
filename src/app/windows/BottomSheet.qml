import QtQuick
import QtQuick.Controls

// A modal bottom sheet on the program window: at the bottom edge, at most
// 600 wide, above a dimming barrier that dismisses it, as is Escape. It
// closes itself through close(). It takes the focus while open; its layout
// routes the Select keys to the focused control.
Popup {
    id: sheet
    parent: Overlay.overlay
    x: (parent.width - width) / 2
    y: parent.height - height
    width: Math.min(WindowTheme.sheetMaxWidth, parent.width)
    height: contentItem ? contentItem.implicitHeight : 0
    padding: 0
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: WindowTheme.barrier }
    background: Item {}
    enter: Transition {
        NumberAnimation { property: "y"; from: sheet.parent.height; duration: WindowTheme.openDuration; easing.type: Easing.OutCubic }
    }
}
