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
    property var extra

    FavouritesCubit { id: holder }
    // The holder for the views that take it as their own `holder`.
    property alias pageHolder: holder

    AdaptiveScaffold {
        anchors.fill: parent
        focus: true
        appBar: AdaptiveAppBar {
            titleItem: Component { CentredBarTitle { text: S.Favourites } }
        }

        StoredSongsView {
            anchors.fill: parent
            focus: true
            holder: page.pageHolder
            songs: holder.songs
            libraryRows: true
            emptyText: S.No_Favourites
            emptyIcon: AdaptiveIcons.heart
            header: Component { MyPlayistHeader { playlist: holder.playlist } }
            onRemoveRequested: key => holder.askRemove(key)
        }
    }
}
