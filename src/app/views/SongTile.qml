import QtQuick
import QtQuick.Layouts
import Tunora.L10n
import Tunora.Views

// The list row of one item: a 50-wide image, the title, the subtitle line
// (explicit badge first), a chevron when the row opens a page, and an
// episode's first description line under it. Tap, long press and right
// click run the row's actions in its model; Tab reaches the row, and the
// Select keys play it or open its page as a tap does.
Item {
    objectName: "songTile"
    id: tile
    // The row's index and roles in its ItemListModel, and that model.
    required property int index
    required property var model
    required property var listModel

    readonly property string description: model.description
    property bool expanded: false

    implicitWidth: 320
    implicitHeight: row.height + (descriptionText.visible ? descriptionBlock.height : 0)

    function activate() { listModel.tap(index) }
    activeFocusOnTab: true
    onActiveFocusChanged: if (activeFocus) Keyboard.reveal(tile)
    Accessible.role: Accessible.Button
    Accessible.name: model.title
    Accessible.onPressAction: activate()

    Rectangle {
        anchors.fill: parent
        color: ViewTheme.hoverOverlay
        visible: mouse.containsMouse
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: ViewTheme.tileInset
        anchors.rightMargin: ViewTheme.tileInset
        height: Math.max(ViewTheme.tileMinHeight, image.height + 16)
        spacing: ViewTheme.tileGap

        SongThumbnail {
            id: image
            Layout.preferredWidth: ViewTheme.rowImageWidth
            Layout.preferredHeight: tile.model.rowImageHeight
            // Rows show the chosen address as it is (an http(s) one only).
            url: tile.model.rowThumbnail
            readonly property string source: ViewRules.imageSource(url)
            chain: source.length > 0 ? [source] : []
            radius: tile.model.rowImageRadius
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: tile.model.title
                textFormat: Text.PlainText
                // Set, not implicit: an implicit alignment follows the
                // text's own script, a set one the layout's direction.
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                color: AppTheme.bodyColor
                font.family: AppTheme.fontFamily
                font.pixelSize: ViewTheme.rowTitleSize
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 2
                visible: tile.model.explicit || tile.model.subtitle.length > 0
                AdaptiveIcon {
                    visible: tile.model.explicit
                    name: ViewTheme.explicit_
                    size: 18
                    color: ViewTheme.subtitleGrey
                }
                Text {
                    Layout.fillWidth: true
                    text: tile.model.subtitle
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: ViewTheme.subtitleGrey
                    font.family: AppTheme.fontFamily
                    font.pixelSize: ViewTheme.rowSubtitleSize
                }
            }
        }
        AdaptiveIcon {
            visible: tile.model.browses
            name: tile.LayoutMirroring.enabled ? AdaptiveIcons.chevron_left : AdaptiveIcons.chevron_right
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: event => {
            if (event.button === Qt.RightButton)
                tile.listModel.longPress(tile.index)
            else
                tile.listModel.tap(tile.index)
        }
        onPressAndHold: tile.listModel.longPress(tile.index)
    }

    // An episode's description: its first line, one line until "Show More"
    // opens it to at most three.
    Column {
        id: descriptionBlock
        anchors.top: row.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        bottomPadding: 8
        Text {
            id: descriptionText
            width: parent.width
            visible: tile.description.length > 0
            text: tile.description
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            maximumLineCount: tile.expanded ? 3 : 1
            elide: Text.ElideRight
            color: AppTheme.darkModeSubtitleColor
            font.family: AppTheme.fontFamily
            font.pixelSize: ViewTheme.rowSubtitleSize
        }
        Text {
            id: moreLink
            visible: descriptionText.visible && (descriptionText.truncated || tile.expanded)
            text: tile.expanded ? S.Show_Less : S.Show_More
            color: ViewTheme.link
            font.family: AppTheme.fontFamily
            font.pixelSize: ViewTheme.rowSubtitleSize
            function activate() { tile.expanded = !tile.expanded }
            activeFocusOnTab: true
            Accessible.role: Accessible.Link
            Accessible.name: text
            Accessible.onPressAction: activate()
            MouseArea { anchors.fill: parent; onClicked: moreLink.activate() }
            FocusRing { inside: true }
        }
    }

    FocusRing { inside: true }
}
