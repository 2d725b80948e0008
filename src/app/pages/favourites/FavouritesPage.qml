import QtQuick
import Tunora.Views
import Tunora.L10n

// The favourites: the header card with the mosaic, the count and "Play
// All", then one row per favourite in order of their video ids, or, with
// none, a text under the header saying so. A tap plays
// the whole list from that song; a swipe (or Delete) asks to remove it.
FocusScope {
    id: page
    objectName: "favouritesPage"
    property string title
    property var extra

    FavouritesCubit { id: cubit }
    // The holder goes with the page: a confirm sheet still open removes
    // nothing afterwards.
    Component.onDestruction: cubit.close()

    AdaptiveScaffold {
        anchors.fill: parent
        focus: true
        appBar: AdaptiveAppBar {
            titleItem: Component { CentredBarTitle { text: S.Favourites } }
        }

        StoredSongsView {
            anchors.fill: parent
            focus: true
            holder: cubit
            songs: cubit.songs
            libraryRows: true
            emptyText: S.No_Favourites
            emptyIcon: AdaptiveIcons.heart
            header: Component { MyPlayistHeader { playlist: cubit.playlist } }
            onRemoveRequested: key => cubit.askRemove(key)
        }
    }
}
