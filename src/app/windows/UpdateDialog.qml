import QtQuick
import QtQuick.Controls
import Tunora.Views

// "Update Available": the published version, the message as Markdown (made
// safe by UpdateCheck.messageHtml: no raw HTML, no pictures; links open
// through the address opener, web addresses only), "Later" closes, "Update"
// opens the download page and the dialog stays. A tap outside or Escape
// closes it.
UpdateDialogFrame {
    id: dialog
    objectName: "updateDialog"
    property string version
    property string message
    property string url
    panelHeight: column.height + UpdateTheme.padding

    Column {
        id: column
        x: UpdateTheme.padding
        y: UpdateTheme.padding
        width: dialog.panelWidth - 2 * UpdateTheme.padding
        spacing: UpdateTheme.padding
        bottomPadding: UpdateTheme.padding

        Text {
            width: parent.width
            text: "Update Available"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.surfaceText
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.headlineSmall.pixelSize
        }
        Flickable {
            width: parent.width
            height: Math.min(content.height, UpdateTheme.contentMaxHeight)
            contentHeight: content.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            Column {
                id: content
                width: parent.width
                spacing: UpdateTheme.versionGap
                Text {
                    objectName: "updateVersion"
                    width: parent.width
                    text: "Version " + dialog.version
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: AppTheme.surfaceText
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.titleMedium.pixelSize
                    font.weight: AppTheme.titleMedium.weight
                }
                Text {
                    objectName: "updateMessage"
                    width: parent.width
                    text: UpdateCheck.messageHtml(dialog.message, AppTheme.primary)
                    textFormat: Text.RichText
                    wrapMode: Text.Wrap
                    color: AppTheme.surfaceText
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.bodyMedium.pixelSize
                    onLinkActivated: link => UpdateCheck.openLink(link)
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: AppTheme.spacing
            AdaptiveButton {
                objectName: "updateLater"
                text: "Later"
                onClicked: dialog.close()
            }
            AdaptiveFilledButton {
                id: update
                objectName: "updateOpen"
                text: "Update"
                onClicked: UpdateCheck.openDownloadPage(dialog.url)
            }
        }
    }
    Component.onCompleted: update.forceActiveFocus()
}
