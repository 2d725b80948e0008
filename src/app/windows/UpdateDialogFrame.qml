import QtQuick

// The frame of the update check's dialogs: a barrier over the area it lies
// in (a branch's pages, or the whole shell) that takes every press, and a
// centred panel. A tap on the barrier or Escape closes it when
// `dismissible`. It is closed through its own close(): `closed` tells its
// host, which destroys it.
FocusScope {
    id: frame
    default property alias content: panel.data
    property bool dismissible: true
    property real panelWidth: Math.min(UpdateTheme.maxWidth, width - 2 * UpdateTheme.margin)
    // The content's height, padding included; each dialog sets it.
    property real panelHeight: 0
    signal closed()

    anchors.fill: parent
    focus: true
    function close() {
        if (visible) {
            visible = false
            closed()
        }
    }
    Keys.onEscapePressed: event => {
        event.accepted = true
        if (frame.dismissible)
            frame.close()
    }

    Rectangle {
        objectName: "updateBarrier"
        anchors.fill: parent
        color: WindowTheme.barrier
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
            onClicked: if (frame.dismissible) frame.close()
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: frame.panelWidth
        height: frame.panelHeight
        radius: UpdateTheme.radius
        color: AppTheme.surfaceContainerLow
        // Presses on the panel stay there.
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons }
        Item {
            id: panel
            anchors.fill: parent
        }
    }
}
