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
            AdaptiveTextField {
                id: field
                objectName: "renameField"
                focus: true
                x: 16
                y: 16
                width: parent.width - 32
                text: sheet.currentTitle
                placeholderText: S.Playlist_Name
                fillColor: AppTheme.greyColor
                radius: 4
                contentPadding: 16
                topPadding: 2
                bottomPadding: 2
                prefix: Component {
                    AdaptiveIcon { name: ViewTheme.title_ }
                }
                onAccepted: renameButton.clicked()
            }
        }
        actions: [
            AdaptiveFilledButton {
                id: renameButton
                objectName: "renameButton"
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
