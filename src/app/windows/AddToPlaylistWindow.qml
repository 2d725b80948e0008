import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tunora.Views
import Tunora.L10n

// Adds a song to one of the user's own playlists, or starts a new one with
// it. The list is read once; a playlist that holds the song already shows a
// tick and takes no tap. The window closes once the library has answered.
GlassWindow {
    id: window
    // The song's Value, as Modals hands it over.
    property var song
    title: S.Add_To_Playlist
    windowHeight: 600

    // The window's own sizes, over the theme's scale.
    readonly property int createIconSize: 20
    readonly property int rowHeight: 72
    readonly property int artworkSize: 56
    // The create button: black on the light glass, in both themes.
    readonly property color createColor: "black"

    AddToPlaylistModel {
        id: playlists
        song: window.song
        // Also while it is still opening: an answer may come before the
        // opening has ended (Enter right after the window showed).
        onFinished: if (window.visible) window.close()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        AdaptiveFilledButton {
            objectName: "createPlaylistButton"
            Layout.fillWidth: true
            Layout.margins: AppTheme.spaceL
            backgroundColor: WindowTheme.glassText
            foregroundColor: window.createColor
            text: S.Create_Playlist
            contentItem: Row {
                spacing: AppTheme.spaceS
                AdaptiveIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: WindowTheme.add
                    size: window.createIconSize
                    color: window.createColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: S.Create_Playlist
                    font: AppTheme.labelLarge
                    color: window.createColor
                }
            }
            onClicked: {
                window.close()
                playlists.createPlaylist()
            }
        }
        ListView {
            id: list
            objectName: "playlistList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: playlists
            delegate: Rectangle {
                id: row
                required property int index
                required property string title
                required property int songCount
                required property string artwork
                required property bool holdsSong
                width: ListView.view.width
                height: window.rowHeight
                color: mouse.containsMouse && !row.holdsSong ? WindowTheme.glassHover : "transparent"
                function activate() { playlists.add(row.index) }
                enabled: !row.holdsSong
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: row.title
                Accessible.onPressAction: activate()
                FocusRing {
                    inside: true
                    ringColor: AppTheme.focusRingOnDark
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: AppTheme.spaceL
                    anchors.rightMargin: AppTheme.spaceL
                    spacing: AppTheme.spaceL
                    SongThumbnail {
                        Layout.preferredWidth: window.artworkSize
                        Layout.preferredHeight: window.artworkSize
                        url: row.artwork
                        radius: AppTheme.radiusS
                        placeholderColor: WindowTheme.artworkPlaceholder
                        placeholderIconColor: WindowTheme.glassText
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: AppTheme.spaceXxs
                        Text {
                            Layout.fillWidth: true
                            text: row.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: WindowTheme.glassText
                            font.family: AppTheme.fontFamily
                            font.pixelSize: AppTheme.bodyLarge.pixelSize
                        }
                        Text {
                            objectName: "playlistSongCount"
                            Layout.fillWidth: true
                            // localeName is read so that the count follows
                            // a change of language.
                            text: (S.localeName, S.nSongs(row.songCount))
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: WindowTheme.glassSubtitle
                            font.family: AppTheme.fontFamily
                            font.pixelSize: AppTheme.bodyMedium.pixelSize
                        }
                    }
                    AdaptiveIcon {
                        visible: row.holdsSong
                        name: WindowTheme.check_circle
                        // The theme's primary is black in the light theme,
                        // which the dark glass would hide.
                        color: AppTheme.dark ? AppTheme.primary : WindowTheme.glassText
                    }
                }
                MouseArea {
                    id: mouse
                    anchors.fill: parent
                    enabled: !row.holdsSong
                    hoverEnabled: true
                    onClicked: playlists.add(row.index)
                }
            }
        }
    }
}
