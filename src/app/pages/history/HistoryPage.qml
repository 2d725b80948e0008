import QtQuick
import Tunora.Views
import Tunora.L10n

// The play history, most recently played first: one row per song (a tap
// plays that song alone), "No History Found" when there is none. A swipe
// (or Delete) asks to remove a song; the row keeps its song while the list
// re-sorts under an open sheet.
FocusScope {
    id: page
    objectName: "historyPage"
    property var extra

    HistoryCubit { id: holder }
    // The holder for the views that take it as their own `holder`.
    property alias pageHolder: holder

    AdaptiveScaffold {
        anchors.fill: parent
        focus: true
        appBar: AdaptiveAppBar {
            titleItem: Component { CentredBarTitle { text: S.History } }
        }

        StoredSongsView {
            anchors.fill: parent
            focus: true
            holder: page.pageHolder
            songs: holder.songs
            emptyText: "No History Found"
            emptyIcon: ViewTheme.history
            onRemoveRequested: key => holder.askRemove(key)
        }
    }
}
