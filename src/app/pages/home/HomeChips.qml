import QtQuick

// The row of the feed's mood and genre chips: 16 before the first, 8 after
// each and 8 more at the end; it scrolls sideways. A tap, or Enter or Space
// on a focused chip, emits chipTapped with the chip the delegate shows
// (`chips` are {"title", "chip"} entries, the holder's), never a position
// that a newer feed may have given to another chip.
ListView {
    id: row
    objectName: "homeChips"
    property var chips: []
    signal chipTapped(var chip)
    // The view's own sizes, colours and texts, over the theme's scale.
    QtObject {
        id: local
        readonly property int chipsLead: AppTheme.spaceL
        readonly property int chipGap: AppTheme.spaceS
        readonly property int chipRadius: 10
        readonly property int chipPaddingX: AppTheme.spaceL
        readonly property int chipPaddingY: AppTheme.spaceS
        // The theme's grey at 30 %.
        readonly property color chipFill: Qt.rgba(0.6196, 0.6196, 0.6196, 0.3)
    }

    readonly property real chipHeight: Math.ceil(metrics.height) + 2 * local.chipPaddingY
    FontMetrics {
        id: metrics
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.bodyMedium.pixelSize
    }

    orientation: ListView.Horizontal
    height: count > 0 ? chipHeight : 0
    leftMargin: local.chipsLead
    rightMargin: 2 * local.chipGap
    spacing: local.chipGap
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    model: chips
    delegate: Rectangle {
        id: chip
        objectName: "homeChip"
        required property int index
        required property var modelData
        readonly property string title: modelData.title
        width: label.implicitWidth + 2 * local.chipPaddingX
        height: row.chipHeight
        radius: local.chipRadius
        color: mouse.containsMouse ? Qt.darker(local.chipFill, 1.2) : local.chipFill

        function activate() { row.chipTapped(modelData.chip) }
        activeFocusOnTab: true
        onActiveFocusChanged: if (activeFocus) row.positionViewAtIndex(index, ListView.Contain)
        Accessible.role: Accessible.Button
        Accessible.name: title
        Accessible.onPressAction: activate()

        Text {
            id: label
            anchors.centerIn: parent
            text: chip.title
            textFormat: Text.PlainText
            color: AppTheme.bodyColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyMedium.pixelSize
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: chip.activate()
        }
        FocusRing {
            inside: true
            controlRadius: chip.radius
        }
    }
}
