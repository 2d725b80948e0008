import QtQuick
import QtQuick.Layouts
import Tunora.L10n
import Tunora.State
import Tunora.Views

// The list row of one item: a 50-wide image, the title, the subtitle line
// (explicit badge first), a chevron when the row opens a page, and an
// episode's first description line under it. Tap, long press and right
// click run the row's actions in its model; Tab reaches the row, the
// Select keys play it or open its page as a tap does, and the Menu key or
// Shift+F10 open its option window as a right click does.
//
// What it draws are plain typed values under the names of ItemListModel's
// roles, so a list builds a row from its roles without a script object for
// the row, and the row's bindings run compiled. SongTile feeds them from a
// row's model object instead.
Item {
    objectName: "songTile"
    id: tile
    // The row's index in its ItemListModel, and that model.
    required property int index
    required property var listModel

    property string title
    property string subtitle
    // The chosen image address, shown as it is (an http(s) one only).
    property string rowThumbnail
    property real rowImageHeight: ViewTheme.rowImageWidth
    property real rowImageRadius
    property bool explicit
    property bool browses
    property string description
    property bool expanded: false

    implicitWidth: 320
    implicitHeight: row.height + (descriptionBlock.active ? descriptionBlock.height : 0)

    // The Select keys' and the accessible press's action. A signal with its
    // handler rather than a function: a function costs every row script
    // objects of its own as the row is made.
    signal activate()
    onActivate: listModel.tap(index)
    // The Menu key's and Shift+F10's action (Keyboard.handle).
    signal showOptions()
    onShowOptions: listModel.longPress(index)
    activeFocusOnTab: true
    onActiveFocusChanged: if (activeFocus) Keyboard.reveal(tile)
    Accessible.role: Accessible.Button
    Accessible.name: title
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
            Layout.preferredHeight: tile.rowImageHeight
            // Rows show the chosen address as it is (an http(s) one only).
            url: tile.rowThumbnail
            readonly property string source: ViewRules.imageSource(url)
            chain: source.length > 0 ? [source] : []
            radius: tile.rowImageRadius
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: tile.title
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
                visible: tile.explicit || tile.subtitle.length > 0
                // Made for an explicit item only.
                Loader {
                    active: tile.explicit
                    visible: active
                    sourceComponent: AdaptiveIcon {
                        name: ViewTheme.explicit_
                        size: 18
                        color: ViewTheme.subtitleGrey
                    }
                }
                Text {
                    Layout.fillWidth: true
                    // Each fact in its own direction: a name written right
                    // to left keeps its place in the line.
                    text: StringMani.isolateParts(tile.subtitle, tile.LayoutMirroring.enabled)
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
        // Made for a row that opens a page only.
        Loader {
            active: tile.browses
            visible: active
            sourceComponent: AdaptiveIcon {
                name: tile.LayoutMirroring.enabled ? AdaptiveIcons.chevron_left : AdaptiveIcons.chevron_right
            }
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
    // opens it to at most three. Made for a row that has one only.
    Loader {
        id: descriptionBlock
        anchors.top: row.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        active: tile.description.length > 0
        sourceComponent: Column {
            bottomPadding: 8
            Text {
                id: descriptionText
                width: parent.width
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
                visible: descriptionText.truncated || tile.expanded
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
    }

    // Made while the row holds the focus only: the ring shows for a focus
    // the keyboard gave.
    Loader {
        anchors.fill: parent
        z: 1000
        active: tile.activeFocus
        sourceComponent: FocusRing {
            control: tile
            target: parent
            inside: true
        }
    }
}
