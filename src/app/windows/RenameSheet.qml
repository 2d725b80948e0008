import QtQuick
import QtQuick.Controls
import Tunora.Views
import Tunora.L10n

// The rename sheet of a custom playlist: one field holding the current
// title. Rename asks the library; the sheet closes when it answers and the
// answer shows as a message.
BottomSheet {
    id: sheet
    property string playlistKey
    property string currentTitle
    property bool busy: false


    Connections {
        target: Modals
        function onRenameFinished(key) {
            if (key === sheet.playlistKey && sheet.opened)
                sheet.close()
        }
    }

    contentItem: BottomModalLayout {
        id: layout
        maximumHeight: sheet.parent.height * 0.8
        title: Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: S.Rename_Playlist
            color: AppTheme.surfaceText
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.mediumTextSize
        }
        Item {
            width: parent.width
            height: field.height + 32
            TextField {
                id: field
                x: 16
                y: 16
                width: parent.width - 32
                text: sheet.currentTitle
                placeholderText: S.Playlist_Name
                // The icon stands at the start, which is the right in a
                // right-to-left layout.
                leftPadding: field.LayoutMirroring.enabled ? 16 : 48
                rightPadding: field.LayoutMirroring.enabled ? 48 : 16
                topPadding: 14
                bottomPadding: 14
                color: AppTheme.surfaceText
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.bodyMedium.pixelSize + 2
                background: Rectangle { radius: 4; color: AppTheme.greyColor }
                AdaptiveIcon {
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: ViewTheme.title_
                }
                onAccepted: renameButton.clicked()
            }
        }
        actions: [
            ViewButton {
                id: renameButton
                filled: true
                enabled: !sheet.busy
                text: S.Rename
                onClicked: {
                    sheet.busy = true
                    Modals.rename(sheet.playlistKey, field.text)
                }
            }
        ]
    }
}
