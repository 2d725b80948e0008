import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The first launch's request for support: "Maybe Later" closes it,
// "Support" closes it and emits supportRequested. Escape closes it too.
Dialog {
    id: dialog
    objectName: "supportDialog"
    signal supportRequested()
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(local.dialogMaxWidth, parent ? parent.width - 2 * AppTheme.spacing : local.dialogMaxWidth)
    modal: true
    focus: true
    // The view's own sizes, colours and texts, over the theme's scale.
    QtObject {
        id: local
        readonly property int dialogRadius: AppTheme.radiusXl
        readonly property int dialogPadding: AppTheme.spaceXxl
        readonly property int dialogMaxWidth: 420
        readonly property string supportTitle: "Support Tunora Music"
        readonly property string supportText: "This app requires time and hard work to develop and maintain. If you enjoy using Tunora Music, please consider supporting the developer."
        readonly property string maybeLater: "Maybe Later"
        readonly property string support: "Support"
    }
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: WindowTheme.barrier }
    background: Rectangle { radius: local.dialogRadius; color: AppTheme.surfaceContainerLow }
    padding: local.dialogPadding
    topPadding: 0
    header: Text {
        padding: local.dialogPadding
        bottomPadding: AppTheme.spacing
        text: local.supportTitle
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: AppTheme.surfaceText
        font: AppTheme.headlineSmall
    }
    contentItem: Text {
        objectName: "supportText"
        text: local.supportText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: AppTheme.surfaceText
        font: AppTheme.bodyMedium
    }
    footer: RowLayout {
        spacing: AppTheme.spacing
        Item { Layout.fillWidth: true }
        AdaptiveButton {
            id: laterButton
            objectName: "supportLater"
            Layout.bottomMargin: local.dialogPadding
            text: local.maybeLater
            onClicked: dialog.close()
        }
        AdaptiveFilledButton {
            objectName: "supportOpen"
            Layout.rightMargin: local.dialogPadding
            Layout.bottomMargin: local.dialogPadding
            text: local.support
            onClicked: {
                dialog.close()
                dialog.supportRequested()
            }
        }
    }
    // The first button takes the focus, so Tab walks the two.
    onOpened: laterButton.forceActiveFocus()
}
