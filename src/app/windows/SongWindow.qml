import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tunora.Views
import Tunora.L10n

// The song window: the item's artwork, title and subtitle, then its actions.
// Every action closes the window before it starts its work.
GlassWindow {
    id: window
    // The item's Value, as Modals hands it over.
    property var item
    title: "Song Options"
    windowHeight: 600

    SongWindowModel {
        id: song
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
                title: song.title
                subtitle: song.subtitle
                thumbnail: song.thumbnail
                artworkWidth: song.isVideo ? 100 : 60
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: WindowTheme.glassDivider }

            WindowAction {
                Layout.fillWidth: true
                icon: AdaptiveIcons.playlist_play
                label: S.Play_Next
                onActivated: window.run(song.playNext)
            }
            WindowAction {
                Layout.fillWidth: true
                icon: AdaptiveIcons.queue_add
                label: S.Add_To_Queue
                onActivated: window.run(song.addToQueue)
            }
            WindowAction {
                Layout.fillWidth: true
                icon: song.favourite ? AdaptiveIcons.heart_fill : AdaptiveIcons.heart
                label: song.favourite ? S.Remove_From_Favourites : S.Add_To_Favourites
                onActivated: window.run(song.toggleFavourite)
            }
            WindowAction {
                Layout.fillWidth: true
                visible: song.showDownload
                icon: AdaptiveIcons.download
                label: S.Download
                onActivated: window.run(song.download)
            }
            WindowAction {
                Layout.fillWidth: true
                icon: AdaptiveIcons.library_add
                label: S.Add_To_Playlist
                onActivated: window.run(song.addToPlaylist)
            }
            WindowAction {
                Layout.fillWidth: true
                icon: AdaptiveIcons.radio
                label: S.Start_Radio
                onActivated: window.run(song.startRadio)
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: WindowTheme.glassDivider }
            WindowAction {
                Layout.fillWidth: true
                visible: song.showArtists
                icon: AdaptiveIcons.people
                label: S.Artists
                chevron: true
                onActivated: window.run(song.openArtists)
            }
            WindowAction {
                Layout.fillWidth: true
                visible: song.showAlbum
                icon: AdaptiveIcons.album
                label: S.Album
                chevron: true
                onActivated: window.run(song.openAlbum)
            }
            WindowAction {
                objectName: "shareRow"
                Layout.fillWidth: true
                icon: AdaptiveIcons.share
                label: S.Share
                onActivated: window.run(song.share)
            }
        }
    }
}
