import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tunora.L10n

// A short wait: a centred dialog with its title ("Progress" by default) and
// a progress ring, no buttons; a tap on its barrier closes it. The caller
// closes it through its own handle.
Dialog {
    id: dialog
    property string heading
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: WindowTheme.barrier }
    background: Rectangle { radius: 28; color: AppTheme.surfaceContainerLow }
    header: Text {
        padding: 24
        bottomPadding: 8
        text: dialog.heading.length > 0 ? dialog.heading : S.Progress
        textFormat: Text.PlainText
        color: AppTheme.surfaceText
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.titleLarge.pixelSize
    }
    contentItem: Item {
        implicitWidth: 240
        implicitHeight: 64
        BusyIndicator { anchors.centerIn: parent; running: dialog.visible }
    }
}
