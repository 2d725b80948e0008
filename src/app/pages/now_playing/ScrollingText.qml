import QtQuick
import Tunora.Views

// One line of text that scrolls sideways without end, 80 pixels a second,
// when it does not fit; else it stands still at the start of the layout's
// side (the right when the layout is mirrored), whatever the text's script.
// It stands still too while its window shows nothing (WindowWatch).
Item {
    id: root
    property alias text: label.text
    property alias font: label.font
    property alias color: label.color
    property alias label: label
    readonly property bool overflowing: label.implicitWidth > width
    readonly property bool scrolling: scroll.running
    readonly property int gap: 48
    // Where the line stands while it does not scroll.
    readonly property real restX: !overflowing && LayoutMirroring.enabled ? width - label.implicitWidth : 0
    implicitHeight: label.implicitHeight
    clip: true

    Row {
        id: strip
        x: root.restX
        spacing: root.gap
        LayoutMirroring.enabled: false
        Text { id: label; textFormat: Text.PlainText }
        Text {
            visible: root.overflowing
            text: label.text
            font: label.font
            color: label.color
            textFormat: Text.PlainText
        }
        NumberAnimation on x {
            id: scroll
            running: root.overflowing && root.visible && root.WindowWatch.seen
            from: 0
            to: -(label.implicitWidth + root.gap)
            duration: Math.max(1, (label.implicitWidth + root.gap) / 80 * 1000)
            loops: Animation.Infinite
            onRunningChanged: if (!running) strip.x = Qt.binding(() => root.restX)
        }
    }
}
