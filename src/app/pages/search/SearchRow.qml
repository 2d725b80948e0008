import QtQuick
import QtQuick.Layouts

// One row of the search results, built only while it is in view: a slice of
// its shelf's card (the card's rounded top on its first row, its rounded
// bottom and shadow on its last), holding the shelf's header (the title
// and, when the shelf offers one, the button to its "more" page) or one
// item as a SongTile following the search rules.
//
// Tab and Shift+Tab go from row to row in the list's order, scrolling the
// next row into view (the list builds it then), since the rows the list
// builds are not kept in the order shown.
Item {
    id: row
    // The view's own sizes, over the theme's scale.
    QtObject {
        id: local
        readonly property int sectionRadius: AppTheme.radiusS
        readonly property int sectionTitleSize: AppTheme.textHeading
        readonly property int moreButtonTextSize: AppTheme.textCaption
        // The card's elevation: its shadow lies this far below it.
        readonly property int shadowOffset: 1
    }
    // The row's index and roles in the page's SearchRowsModel.
    required property int index
    required property var model
    // The holder, which opens the "more" page, and the list showing the row.
    required property var cubit
    required property ListView view

    readonly property bool hasHeader: model.isHeader
    readonly property bool first: model.firstInCard
    readonly property bool last: model.lastInCard
    // The card's own margin, and the card's padding above its first row and
    // below its last.
    readonly property real inset: AppTheme.cardMargin
    readonly property real topSpace: first ? inset + AppTheme.spacing / 2 : 0
    readonly property real bottomSpace: last ? AppTheme.spacing / 2 + inset : 0
    // Between one card and the next.
    readonly property real gap: last && index < view.count - 1 ? AppTheme.spacing : 0

    height: topSpace + content.height + bottomSpace + gap

    // What takes the focus in this row: its tile, or its header's button.
    function focusTarget() {
        if (!hasHeader)
            return content.item
        const button = content.item ? content.item.moreButton : null
        return button && button.visible ? button : null
    }
    // Gives the focus to the nearest row after (or before) this one that
    // takes it; false when there is none.
    function focusNeighbour(forward) {
        for (let at = index + (forward ? 1 : -1); at >= 0 && at < view.count; at += forward ? 1 : -1) {
            view.positionViewAtIndex(at, ListView.Contain)
            const next = view.itemAtIndex(at)
            const target = next ? next.focusTarget() : null
            if (target) {
                target.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                return true
            }
        }
        return false
    }

    // The card's shadow under its last row.
    Item {
        visible: row.last
        x: row.inset
        y: row.first ? row.inset + local.shadowOffset : 0
        width: row.width - 2 * row.inset
        height: row.topSpace + content.height + row.bottomSpace - row.inset - y + local.shadowOffset
        clip: true
        Rectangle {
            y: row.first ? 0 : -radius
            width: parent.width
            height: parent.height + (row.first ? 0 : radius)
            radius: local.sectionRadius
            color: AppTheme.dividerColor
        }
    }
    // The card's surface behind this row.
    Item {
        x: row.inset
        y: row.first ? row.inset : 0
        width: row.width - 2 * row.inset
        height: row.topSpace + content.height + row.bottomSpace - (row.first ? row.inset : 0) - (row.last ? row.inset : 0)
        clip: true
        Rectangle {
            y: row.first ? 0 : -radius
            width: parent.width
            height: parent.height + (row.first ? 0 : radius) + (row.last ? 0 : radius)
            radius: local.sectionRadius
            color: AppTheme.cardColor
        }
    }

    Loader {
        id: content
        x: row.inset
        y: row.topSpace
        width: row.width - 2 * row.inset
        sourceComponent: row.hasHeader ? header : tile
    }

    Component {
        id: header
        Item {
            readonly property alias moreButton: more
            height: headerRow.implicitHeight + AppTheme.spacing
            RowLayout {
                id: headerRow
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: AppTheme.spacing
                anchors.rightMargin: AppTheme.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: AppTheme.spacing
                Text {
                    Layout.fillWidth: true
                    text: row.model.title
                    textFormat: Text.PlainText
                    // Set: the layout's side (away from the button), not the
                    // title's own script's.
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    color: AppTheme.bodyColor
                    font.family: AppTheme.fontFamily
                    font.pixelSize: local.sectionTitleSize
                    font.weight: Font.Bold
                }
                AdaptiveOutlinedButton {
                    id: more
                    objectName: "moreButton"
                    visible: row.model.trailingText.length > 0
                    text: row.model.trailingText
                    font.pixelSize: local.moreButtonTextSize
                    onClicked: row.cubit.openMore(row.model.section)
                    Keys.onTabPressed: event => event.accepted = row.focusNeighbour(true)
                    Keys.onBacktabPressed: event => event.accepted = row.focusNeighbour(false)
                }
            }
        }
    }
    Component {
        id: tile
        SongTile {
            // Rows that play are the song rows others look for.
            objectName: row.model.plays ? "songTile" : "itemTile"
            index: row.model.itemRow
            model: row.model
            listModel: row.model.items
            Keys.onTabPressed: event => event.accepted = row.focusNeighbour(true)
            Keys.onBacktabPressed: event => event.accepted = row.focusNeighbour(false)
        }
    }
}
