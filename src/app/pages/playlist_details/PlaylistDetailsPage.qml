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
    property string title
    property var extra

    PlaylistDetailsCubit {
        id: cubit
        extra: page.extra
    }
    Component.onDestruction: cubit.close()

    AdaptiveScaffold {
        anchors.fill: parent
        focus: true
        appBar: AdaptiveAppBar {
            titleItem: Component { CentredBarTitle { text: cubit.title } }
        }

        StoredSongsView {
            anchors.fill: parent
            focus: true
            holder: cubit
            songs: cubit.songs
            removalRole: "song"
            errorText: cubit.missing ? cubit.errorText : "Not available"
            header: Component { MyPlayistHeader { playlist: cubit.playlist } }
            onRemoveRequested: song => cubit.askRemove(song)
        }
    }
}
