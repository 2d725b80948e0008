import QtQuick
import Tunora.Views
import QtQuick.Controls
import QtQuick.Layouts

// One shelf of a result page: the header row (strapline, title, avatar,
// trailing button, arrows), a body by the shelf's form (song pages, a card
// row or a plain column) and "Load More" while the shelf continues. A shelf
// without items shows nothing.
Column {
    id: shelf
    // The shelf's index and roles in its SectionListModel, and that model.
    required property int index
    required property var model
    required property var sectionModel

    readonly property var items: model.items
    readonly property string body: model.body
    readonly property bool hasHeader: model.title.length > 0

    width: ListView.view ? ListView.view.width : implicitWidth
    visible: model.shown
    height: visible ? implicitHeight : 0
    spacing: 0

    // ---- Header ----
    Item {
        width: parent.width
        height: shelf.hasHeader ? header.implicitHeight + 2 * ViewTheme.shelfInset : 0
        visible: shelf.hasHeader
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
                objectName: "shelfTrailing"
                visible: shelf.model.trailingText.length > 0
                text: shelf.model.trailingText
                onClicked: shelf.sectionModel.trailingTap(shelf.index)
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

    // ---- Body ----
    Loader {
        id: bodyLoader
        width: parent.width
        sourceComponent: shelf.body === "songs" ? songPages : shelf.body === "cards" ? cardRow : singleColumn
    }

    // ---- Footer ----
    Item {
        width: parent.width
        height: shelf.model.loading || shelf.model.continues ? 52 : 0
        AdaptiveProgressRing {
            anchors.centerIn: parent
            visible: shelf.model.loading
        }
        AdaptiveButton {
            objectName: "loadMore"
            anchors.centerIn: parent
            visible: !shelf.model.loading && shelf.model.continues
            text: "Load More"
            onClicked: shelf.sectionModel.loadMore(shelf.index)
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
                    model: shelf.items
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
                            listModel: shelf.items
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
            model: shelf.items
            delegate: ItemCard {
                cardHeight: cards.cardHeight
                listModel: shelf.items
            }
        }
    }

    // Every row at once, one under the other.
    Component {
        id: singleColumn
        Column {
            function back() {}
            function forward() {}
            Repeater {
                model: shelf.items
                delegate: SongTile {
                    width: shelf.width
                    listModel: shelf.items
                }
            }
        }
    }
}
