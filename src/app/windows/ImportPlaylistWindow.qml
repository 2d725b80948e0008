import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tunora.Views
import Tunora.L10n

// Takes a playlist link and runs its import under the progress dialog;
// Enter in the link's field imports as the button does.
GlassWindow {
    id: window
    title: S.Import_Playlist
    windowHeight: 300

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16
        AdaptiveTextField {
            id: link
            objectName: "importLinkField"
            Layout.fillWidth: true
            focus: true
            fillColor: WindowTheme.fieldFill
            radius: 4
            contentPadding: 16
            topPadding: 2
            bottomPadding: 2
            color: WindowTheme.glassText
            placeholderText: "Spotify / YouTube / YTM Playlist URL"
            placeholderTextColor: WindowTheme.glassSubtitle
            inputMethodHints: Qt.ImhUrlCharactersOnly
            prefix: Component {
                AdaptiveIcon { name: WindowTheme.link; color: WindowTheme.glassText }
            }
            onAccepted: importButton.clicked()
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            AdaptiveButton {
                text: S.Cancel
                foregroundColor: WindowTheme.glassText
                onClicked: window.close()
            }
            AdaptiveFilledButton {
                id: importButton
                objectName: "importButton"
                focusRingColor: AppTheme.focusRingOnDark
                text: S.Import
                onClicked: {
                    window.close()
                    Modals.importPlaylist(link.text)
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
