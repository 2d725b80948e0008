import QtQuick
import QtQuick.Controls
import Tunora.Views

// The body of a page that lists stored songs (the favourites, the play
// history, a playlist of the user's), by its holder's state: a ring while
// loading, the failure's text, the empty text, or the list. The list is a
// centred column at most 1000 wide under an optional header, one swipe row
// per song; a swipe's Remove (or Delete on a focused row) hands on the row's
// `removalRole` as it was when the swipe opened, and the page asks the
// holder to confirm and remove it.
Item {
    id: body
    // The page's holder (state, errorText) and its StoredSongListModel.
    required property var holder
    required property var songs
    // Rows of LibraryTile (a tap plays the list from the row) rather than
    // SongTile (a tap plays the row's song).
    property bool libraryRows: false
    // What a removal names: "storeKey" (the box key) or "song" (the row).
    property string removalRole: "storeKey"
    // Said where the list has no rows ("" shows the empty list), under an
    // icon when one is named: in place of the list, or under the header of
    // a list that has one (the header stays).
    property string emptyText
    property string emptyIcon
    property Component header
    readonly property bool empty: holder.state === PageCubit.Success && emptyText.length > 0 && list.count === 0
    // The error text to show, by default the holder's.
    property string errorText: holder.errorText
    readonly property real columnWidth: Math.max(0, Math.min(width - 16, 1000))
    readonly property alias list: list

    signal removeRequested(var key)

    AdaptiveProgressRing {
        objectName: "storedSongsLoading"
        anchors.centerIn: parent
        visible: body.holder.state === PageCubit.Loading
    }

    Text {
        objectName: "storedSongsError"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * AppTheme.spacing)
        visible: body.holder.state === PageCubit.Error
        text: body.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: AppTheme.backgroundText
        font: AppTheme.bodyLarge
    }

    EmptyState {
        objectName: "storedSongsEmpty"
        anchors.centerIn: parent
        width: parent.width - 2 * AppTheme.spacing
        visible: body.empty && body.header === null
        text: body.emptyText
        icon: body.emptyIcon
    }

    ListView {
        id: list
        objectName: "storedSongsList"
        anchors.fill: parent
        visible: body.holder.state === PageCubit.Success && !(body.empty && body.header === null)
        model: body.songs
        spacing: AppTheme.spacing
        topMargin: AppTheme.spacing / 2
        // The last row scrolls clear of the mini player.
        bottomMargin: AppTheme.miniPlayerInset
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        header: Item {
            width: list.width
            height: loader.item ? loader.height + AppTheme.spacing : 0
            Loader {
                id: loader
                x: (list.width - width) / 2
                width: body.columnWidth
                sourceComponent: body.header
            }
        }
        // Under a header, the empty text where the rows would be.
        footer: Item {
            width: list.width
            height: emptyUnder.visible ? emptyUnder.height + 8 * AppTheme.spacing : 0
            EmptyState {
                id: emptyUnder
                objectName: "storedSongsEmpty"
                y: 4 * AppTheme.spacing
                x: (list.width - width) / 2
                width: body.columnWidth
                visible: body.empty && body.header !== null
                text: body.emptyText
                icon: body.emptyIcon
            }
        }

        // The row's roles as typed values, handed to its tile as they are:
        // the row reads no model object, and the tile's bindings run compiled.
        delegate: SwipeRow {
            id: row
            required property int index
            required property string storeKey
            required property var song
            required property string title
            required property string subtitle
            required property string rowThumbnail
            required property real rowImageHeight
            required property real rowImageRadius
            required property bool explicit
            required property bool browses
            required property string description
            x: (list.width - width) / 2
            width: body.columnWidth
            key: body.removalRole === "song" ? song : storeKey
            onRemoveRequested: key => body.removeRequested(key)

            SongRow {
                objectName: body.libraryRows ? "libraryTile" : "songTile"
                width: parent.width
                index: row.index
                listModel: body.songs
                title: row.title
                subtitle: row.subtitle
                rowThumbnail: row.rowThumbnail
                rowImageHeight: row.rowImageHeight
                rowImageRadius: row.rowImageRadius
                explicit: row.explicit
                browses: row.browses
                description: row.description
            }
        }
    }
}
