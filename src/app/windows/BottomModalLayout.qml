import QtQuick
import QtQuick.Layouts

// The layout of every bottom sheet: an optional title, the content (which
// scrolls when taller than the room left) and an optional row of actions at
// the end, 8 units inside a panel with rounded top corners, at most 600
// wide.
Item {
    id: layout
    property alias title: titleSlot.data
    property alias actions: actionRow.data
    default property alias content: contentColumn.data
    // The most height the sheet may take.
    property real maximumHeight: 600

    implicitWidth: Math.min(WindowTheme.sheetMaxWidth, parent ? parent.width : WindowTheme.sheetMaxWidth)
    Keys.onPressed: event => Keyboard.select(event, Window.activeFocusItem)
    implicitHeight: Math.min(maximumHeight, column.implicitHeight + 16)

    // Square bottom corners: the radius of a taller rectangle, cut off.
    Item {
        anchors.fill: parent
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + WindowTheme.sheetRadius
            radius: WindowTheme.sheetRadius
            color: AppTheme.surfaceContainerLow
        }
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 8
        spacing: 0
        Item {
            id: titleSlot
            Layout.fillWidth: true
            Layout.topMargin: children.length > 0 ? 8 : 0
            Layout.bottomMargin: children.length > 0 ? 8 : 0
            implicitHeight: childrenRect.height
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: contentColumn.implicitHeight
            Layout.preferredHeight: contentColumn.implicitHeight
            contentHeight: contentColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: contentColumn
                width: parent.width
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 16
            LayoutMirroring.enabled: false
            Row {
                id: actionRow
                spacing: 16
                layoutDirection: layout.LayoutMirroring.enabled ? Qt.RightToLeft : Qt.LeftToRight
            }
        }
    }
}
