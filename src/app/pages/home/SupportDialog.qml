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
    width: Math.min(HomeTheme.dialogMaxWidth, parent ? parent.width - 2 * AppTheme.spacing : HomeTheme.dialogMaxWidth)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: WindowTheme.barrier }
    background: Rectangle { radius: HomeTheme.dialogRadius; color: AppTheme.surfaceContainerLow }
    padding: HomeTheme.dialogPadding
    topPadding: 0
    header: Text {
        padding: HomeTheme.dialogPadding
        bottomPadding: AppTheme.spacing
        text: HomeTheme.supportTitle
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: AppTheme.surfaceText
        font: AppTheme.headlineSmall
    }
    contentItem: Text {
        objectName: "supportText"
        text: HomeTheme.supportText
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
            Layout.bottomMargin: HomeTheme.dialogPadding
            text: HomeTheme.maybeLater
            onClicked: dialog.close()
        }
        AdaptiveFilledButton {
            objectName: "supportOpen"
            Layout.rightMargin: HomeTheme.dialogPadding
            Layout.bottomMargin: HomeTheme.dialogPadding
            text: HomeTheme.support
            onClicked: {
                dialog.close()
                dialog.supportRequested()
            }
        }
    }
    // The first button takes the focus, so Tab walks the two.
    onOpened: laterButton.forceActiveFocus()
}
