import QtQuick
import Tunora.Views

// A playlist of the user's: its title in the bar, the header card with the
// mosaic, the count and "Play All", then its songs in the order they were
// added. A swipe (or Delete) asks to remove a song from the playlist and
// shows the library's message. When the record goes the page says
// "Playlist not available" and keeps its bar with the back arrow.
FocusScope {
    id: page
    objectName: "playlistDetailsPage"
    property var extra

    PlaylistDetailsCubit {
        id: holder
        extra: page.extra
    }
    // The holder for the views that take it as their own `holder`.
    property alias pageHolder: holder

    AdaptiveScaffold {
        anchors.fill: parent
        focus: true
        appBar: AdaptiveAppBar {
            titleItem: Component { CentredBarTitle { text: holder.title } }
        }

        StoredSongsView {
            anchors.fill: parent
            focus: true
            holder: page.pageHolder
            songs: holder.songs
            removalRole: "song"
            errorText: holder.missing ? holder.errorText : "Not available"
            header: Component { MyPlayistHeader { playlist: holder.playlist } }
            onRemoveRequested: song => holder.askRemove(song)
        }
    }
}
