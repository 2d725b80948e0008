import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tunora.Views
import Tunora.L10n

// The playlist window for an album, playlist, artist or custom playlist:
// its artwork, title and subtitle, then its actions. Every action but
// Album closes the window before it starts its work; Album leaves the
// window open above the page it pushes.
GlassWindow {
    id: window
    // The item's Value, as Modals hands it over.
    property var item
    title: "Playlist Options"
    windowHeight: 600

    PlaylistWindowModel {
        id: playlist
        item: window.item
    }

    function run(action) {
        window.close()
        action()
    }

    Flickable {
        anchors.fill: parent
        contentHeight: rows.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ColumnLayout {
            id: rows
            width: parent.width
            spacing: 0

            WindowItemHeader {
                title: playlist.title
                subtitle: playlist.subtitle
                thumbnail: playlist.thumbnail
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: WindowTheme.glassDivider }

            WindowAction {
                Layout.fillWidth: true
                icon: AdaptiveIcons.playlist_play
                label: S.Play_Next
                onActivated: window.run(playlist.playNext)
            }
            WindowAction {
                Layout.fillWidth: true
                icon: AdaptiveIcons.queue_add
                label: S.Add_To_Queue
                onActivated: window.run(playlist.addToQueue)
            }
            WindowAction {
                Layout.fillWidth: true
                icon: AdaptiveIcons.download
                label: S.Download
                onActivated: window.run(playlist.download)
            }
            WindowAction {
                Layout.fillWidth: true
                visible: playlist.showRename
                icon: ViewTheme.title_
                label: S.Rename
                onActivated: window.run(playlist.rename)
            }
            WindowAction {
                objectName: "libraryRow"
                Layout.fillWidth: true
                icon: playlist.inLibrary ? AdaptiveIcons.library_add_check : AdaptiveIcons.library_add
                label: playlist.inLibrary ? S.Remove_From_Library : S.Add_To_Library
                onActivated: window.run(playlist.toggleLibrary)
            }
            WindowAction {
                Layout.fillWidth: true
                visible: playlist.showRadio
                icon: AdaptiveIcons.radio
                label: S.Start_Radio
                onActivated: window.run(playlist.startRadio)
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: WindowTheme.glassDivider }
            WindowAction {
                Layout.fillWidth: true
                visible: playlist.showArtists
                icon: AdaptiveIcons.people
                label: S.Artists
                chevron: true
                onActivated: window.run(playlist.openArtists)
            }
            WindowAction {
                Layout.fillWidth: true
                visible: playlist.showAlbum
                icon: AdaptiveIcons.album
                label: S.Album
                chevron: true
                onActivated: playlist.openAlbum()
            }
            WindowAction {
                objectName: "shareRow"
                Layout.fillWidth: true
                visible: playlist.showShare
                icon: AdaptiveIcons.share
                label: S.Share
                onActivated: window.run(playlist.share)
            }
        }
    }
}
