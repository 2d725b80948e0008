import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tunora.Views
import Tunora.L10n

// Names a new own playlist, which starts with the window's song when it
// has one; Enter in the name's field creates it as the button does, once a
// name is typed (Enter on a blank name keeps the window open for one). The
// window closes once the library has answered; closing it otherwise
// forgets the typed name.
GlassWindow {
    id: window
    // The song's Value, or nothing.
    property var item
    title: S.Create_Playlist
    windowHeight: 300

    CreatePlaylistModel {
        id: creator
        item: window.item
        // Also while it is still opening: an answer may come before the
        // opening has ended (Enter right after the window showed).
        onFinished: if (window.visible) window.close()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16
        AdaptiveTextField {
            id: name
            objectName: "playlistNameField"
            Layout.fillWidth: true
            focus: true
            fillColor: WindowTheme.fieldFill
            radius: 4
            color: WindowTheme.glassText
            placeholderText: S.Playlist_Name
            placeholderTextColor: WindowTheme.glassSubtitle
            prefix: Component {
                AdaptiveIcon { name: ViewTheme.title_; color: WindowTheme.glassText }
            }
            onAccepted: if (text.trim().length > 0) createButton.clicked()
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
                id: createButton
                objectName: "createButton"
                focusRingColor: AppTheme.focusRingOnDark
                text: S.Create
                onClicked: creator.create(name.text)
            }
        }
        Item { Layout.fillHeight: true }
    }
}
