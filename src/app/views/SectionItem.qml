import QtQuick
import Tunora.Views
import QtQuick.Controls
import QtQuick.Layouts

// One row of a result page's shelves (a SectionRowsModel row), built only
// while it is in view: a whole shelf (the header row with strapline, title,
// avatar, trailing button and arrows, then song pages or a card row, then
// "Load More" while the shelf continues), or one piece of a shelf shown as
// a column: its header, one of its items as a SongTile, or its footer.
//
// Tab and Shift+Tab go from a column's row to the next row of the list in
// its order, scrolling that row into view (the list builds it then), since
// the rows the list builds are not kept in the order shown.
// A row's height is known as it is made: a row that starts out 0 high
// (say, bound to its own visibility, false until the list parents it) makes
// the list build every row of a long column before the first frame.
Column {
    id: shelf
    // The row's index and roles in the SectionRowsModel, the shelves' own
    // model, and the list showing the row.
    required property int index
    required property var model
    required property var sectionModel
    required property ListView view

    readonly property string kind: model.kind
    readonly property int section: model.section
    readonly property string body: model.body
    readonly property bool columnRow: kind !== "shelf"
    readonly property bool hasHeader: kind === "header" || (kind === "shelf" && model.title.length > 0)
    readonly property bool hasFooter: (kind === "footer" || kind === "shelf") && (model.loading || model.continues)

    width: view.width
    spacing: 0

    // What takes the focus in this row going forward (or backward): its
    // tile, its header's button, its "Load More", or the first control of
    // a whole shelf.
    function focusTarget(forward) {
        const target = kind === "item" ? bodyLoader.item
                     : kind === "header" ? headerLoader.item.trailing
                     : kind === "footer" ? footerLoader.item.loadMore
                     : shelf.nextItemInFocusChain(forward)
        return target && target.visible && target.enabled && shelf.contains(target.mapToItem(shelf, 0, 0)) ? target : null
    }
    // Gives the focus to the nearest row after (or before) this one that
    // takes it; false when there is none.
    function focusNeighbour(forward) {
        const step = forward ? 1 : -1
        for (let at = index + step; at >= 0 && at < view.count; at += step) {
            view.positionViewAtIndex(at, ListView.Contain)
            const next = view.itemAtIndex(at)
            const target = next ? next.focusTarget(forward) : null
            if (target) {
                target.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return true
            }
        }
        return false
    }

    // ---- Header: strapline, title, avatar, trailing button, and the
    // arrows of a shelf that scrolls sideways.
    Loader {
        id: headerLoader
        width: parent.width
        active: shelf.hasHeader
        visible: active
        sourceComponent: Item {
            readonly property alias trailing: trailingButton
            height: header.implicitHeight + 2 * ViewTheme.shelfInset
            RowLayout {
                id: header
                anchors.fill: parent
                anchors.margins: ViewTheme.shelfInset
                spacing: ViewTheme.shelfInset * 2

                SongThumbnail {
                    visible: shelf.model.avatar.length > 0
                    Layout.preferredWidth: 40
                    Layout.preferredHeight: 40
                    url: shelf.model.avatar
                    radius: 20
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        Layout.fillWidth: true
                        visible: shelf.model.strapline.length > 0
                        text: shelf.model.strapline
                        textFormat: Text.PlainText
                        // Set: the layout's side, not the title's script's.
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        color: ViewTheme.subtitleGrey
                        font.family: AppTheme.fontFamily
                        font.pixelSize: ViewTheme.straplineSize
                    }
                    Text {
                        Layout.fillWidth: true
                        text: shelf.model.title
                        textFormat: Text.PlainText
                        // Set: the layout's side, not the title's script's.
                        horizontalAlignment: Text.AlignLeft
                        elide: Text.ElideRight
                        color: AppTheme.bodyColor
                        font.family: AppTheme.fontFamily
                        font.pixelSize: ViewTheme.shelfTitleSize
                        // A strapline above: the title in the medium style.
                        font.weight: shelf.model.strapline.length > 0 ? Font.Medium : Font.Bold
                    }
                }
                AdaptiveOutlinedButton {
                    id: trailingButton
                    objectName: "shelfTrailing"
                    visible: shelf.model.trailingText.length > 0
                    text: shelf.model.trailingText
                    onClicked: shelf.sectionModel.trailingTap(shelf.section)
                    Keys.onTabPressed: event => event.accepted = shelf.columnRow && shelf.focusNeighbour(true)
                    Keys.onBacktabPressed: event => event.accepted = shelf.columnRow && shelf.focusNeighbour(false)
                }
                AdaptiveIconButton {
                    objectName: "shelfBack"
                    visible: shelf.body !== "column"
                    icon.name: shelf.LayoutMirroring.enabled ? AdaptiveIcons.chevron_right : AdaptiveIcons.chevron_left
                    onClicked: bodyLoader.item.back()
                }
                AdaptiveIconButton {
                    objectName: "shelfForward"
                    visible: shelf.body !== "column"
                    icon.name: shelf.LayoutMirroring.enabled ? AdaptiveIcons.chevron_left : AdaptiveIcons.chevron_right
                    onClicked: bodyLoader.item.forward()
                }
            }
        }
    }

    // ---- Body: a whole shelf's song pages or card row, or one tile.
    Loader {
        id: bodyLoader
        width: parent.width
        active: shelf.kind === "shelf" || shelf.kind === "item"
        visible: active
        sourceComponent: shelf.kind === "item" ? tile : shelf.body === "songs" ? songPages : cardRow
    }

    // ---- Footer: "Load More", or the ring while the shelf's next items
    // load.
    Loader {
        id: footerLoader
        width: parent.width
        active: shelf.hasFooter
        visible: active
        sourceComponent: Item {
            readonly property alias loadMore: loadMoreButton
            height: 52
            AdaptiveProgressRing {
                anchors.centerIn: parent
                visible: shelf.model.loading
            }
            AdaptiveButton {
                id: loadMoreButton
                objectName: "loadMore"
                anchors.centerIn: parent
                visible: !shelf.model.loading && shelf.model.continues
                text: "Load More"
                onClicked: shelf.sectionModel.loadMore(shelf.section)
                Keys.onTabPressed: event => event.accepted = shelf.columnRow && shelf.focusNeighbour(true)
                Keys.onBacktabPressed: event => event.accepted = shelf.columnRow && shelf.focusNeighbour(false)
            }
        }
    }

    Component {
        id: tile
        SongTile {
            index: shelf.model.itemRow
            model: shelf.model
            listModel: shelf.model.items
            Keys.onTabPressed: event => event.accepted = shelf.focusNeighbour(true)
            Keys.onBacktabPressed: event => event.accepted = shelf.focusNeighbour(false)
        }
    }

    // Song rows in pages of shelf.model.rowsPerPage, each page 350 wide,
    // so a wide window shows several pages side by side.
    Component {
        id: songPages
        ListView {
            id: pages
            objectName: "songPages"
            function back() { decrementCurrentIndex() }
            function forward() { incrementCurrentIndex() }
            orientation: ListView.Horizontal
            height: currentItem ? currentItem.height : 0
            clip: true
            model: shelf.model.pageCount
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: ViewTheme.songPageWidth
            highlightMoveDuration: ViewTheme.scrollDuration
            boundsBehavior: Flickable.StopAtBounds
            delegate: Column {
                id: page
                required property int index
                readonly property int first: index * shelf.model.rowsPerPage
                width: ViewTheme.songPageWidth
                leftPadding: ViewTheme.shelfInset
                rightPadding: ViewTheme.shelfInset
                Repeater {
                    model: shelf.model.items
                    delegate: Loader {
                        id: row
                        required property int index
                        required property var model
                        active: index >= page.first && index < page.first + shelf.model.rowsPerPage
                        visible: active
                        width: page.width - 2 * ViewTheme.shelfInset
                        sourceComponent: SongTile {
                            index: row.index
                            model: row.model
                            listModel: shelf.model.items
                        }
                    }
                }
            }
        }
    }

    // Cards in a horizontal row, built as they scroll in.
    Component {
        id: cardRow
        ListView {
            id: cards
            objectName: "cardRow"
            readonly property int cardHeight: ViewRules.cardHeight(width)
            function scrollBy(delta) {
                scroll.to = Math.max(originX, Math.min(contentX + delta, originX + contentWidth - width))
                scroll.restart()
            }
            function back() { scrollBy(-width) }
            function forward() { scrollBy(width) }
            NumberAnimation {
                id: scroll
                target: cards
                property: "contentX"
                duration: ViewTheme.scrollDuration
                easing.type: Easing.OutCubic
            }
            orientation: ListView.Horizontal
            height: cardHeight + 102
            clip: true
            spacing: ViewTheme.cardGap
            leftMargin: ViewTheme.shelfInset
            rightMargin: ViewTheme.shelfInset
            boundsBehavior: Flickable.StopAtBounds
            model: shelf.model.items
            delegate: ItemCard {
                cardHeight: cards.cardHeight
                listModel: shelf.model.items
            }
        }
    }
}
