import QtQuick

// A download's progress bar: the fraction done over a faint track, or a
// sliding segment while the size of the transfer is unknown.
Item {
    id: bar
    // 0 to 1.
    property real value: 0
    property bool indeterminate: false
    property color color: AppTheme.primary
    property color trackColor: Qt.rgba(AppTheme.surfaceText.r, AppTheme.surfaceText.g, AppTheme.surfaceText.b, 0.3)
    implicitHeight: 4
    clip: true

    Rectangle {
        anchors.fill: parent
        color: bar.trackColor
    }
    Rectangle {
        objectName: "downloadBarFill"
        visible: !bar.indeterminate
        height: parent.height
        width: parent.width * Math.max(0, Math.min(1, bar.value))
        x: bar.LayoutMirroring.enabled ? parent.width - width : 0
        color: bar.color
    }
    Rectangle {
        id: segment
        visible: bar.indeterminate
        height: parent.height
        width: parent.width / 3
        color: bar.color
        NumberAnimation on x {
            running: bar.indeterminate && bar.visible
            from: -segment.width
            to: bar.width
            duration: 1200
            loops: Animation.Infinite
        }
    }
}
