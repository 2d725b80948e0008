import QtQuick

// Pull to refresh over a Flickable, for touch, a mouse and a wheel or
// touchpad alike (Qt Quick has none of its own):
//
//   PullToRefresh {
//       anchors.fill: parent
//       flickable: list                 // the view it watches, one of its children
//       refreshing: holder.refreshing   // the ring stays while this holds
//       onRefresh: holder.reload()
//       ListView { id: list; anchors.fill: parent }
//   }
//
// - A drag (a finger or the mouse) that pulls the view `threshold` past its
//   top and lets go asks once. The content itself stays put: the ring slides
//   down with the pull instead.
// - Wheel or touchpad turns upwards while the view is at its top add up;
//   reaching `wheelThreshold` asks once. The sum is dropped after a short pause
//   or any turn downwards, and the turns reach the view as ever otherwise.
// - refresh() is not emitted again while `refreshing` holds, and the ring
//   spins at the top until it ends.
//
// The view's bounds behaviour becomes "drag over bounds" with the content
// held at its bounds; a view shorter than this item needs
// flickableDirection: Flickable.VerticalFlick to be pulled at all.
Item {
    id: root
    property Flickable flickable
    property bool refreshing: false
    // How far past its top the view is pulled before it asks (a drag pulls
    // the view about half the way the finger goes).
    property real threshold: 56
    // What wheel or touchpad turns at the top add up to before they ask: two
    // notches of a mouse wheel, so that a turn that only reaches the top
    // does not refresh.
    property real wheelThreshold: 2 * threshold
    signal refresh()
    // The ring comes down from the view's top edge, never over what lies above.
    clip: true

    // How far the view is pulled past its top now, from 0.
    readonly property real pulled: flickable ? Math.max(0, -flickable.verticalOvershoot,
                                                        wheelSum * threshold / wheelThreshold) : 0
    // The pull reached the threshold during the drag under way.
    property bool armed: false
    property real wheelSum: 0

    function ask() {
        armed = false
        wheelSum = 0
        if (!refreshing)
            refresh()
    }

    Binding {
        target: root.flickable
        property: "boundsBehavior"
        value: Flickable.DragOverBounds
        when: root.flickable !== null
    }
    Binding {
        target: root.flickable
        property: "boundsMovement"
        value: Flickable.StopAtBounds
        when: root.flickable !== null
    }

    Connections {
        target: root.flickable
        function onVerticalOvershootChanged() {
            if (root.flickable.dragging && -root.flickable.verticalOvershoot >= root.threshold)
                root.armed = true
        }
        function onDraggingChanged() {
            if (root.flickable.dragging)
                root.armed = false
            else if (root.armed)
                root.ask()
        }
    }

    // Above the view: sees the wheel first and hands on every turn it does
    // not take. It takes no button, so presses and drags go to the view.
    MouseArea {
        anchors.fill: parent
        z: 1
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            const delta = wheel.pixelDelta.y !== 0 ? wheel.pixelDelta.y : wheel.angleDelta.y / 2
            const atTop = root.flickable && root.flickable.atYBeginning
            if (!atTop || delta <= 0 || root.refreshing) {
                root.wheelSum = 0
                wheel.accepted = false
                return
            }
            root.wheelSum += delta
            settle.restart()
            if (root.wheelSum >= root.wheelThreshold)
                root.ask()
        }
    }
    Timer {
        id: settle
        interval: 400
        onTriggered: root.wheelSum = 0
    }

    // The ring: follows the pull, then spins at the top while refreshing.
    Rectangle {
        id: indicator
        objectName: "pullIndicator"
        z: 2
        readonly property real reach: root.refreshing ? root.threshold : Math.min(root.pulled, root.threshold)
        visible: reach > 0
        anchors.horizontalCenter: parent.horizontalCenter
        y: reach - height
        width: AppTheme.progressSize + 8
        height: width
        radius: width / 2
        color: AppTheme.surfaceContainerLow
        border.color: AppTheme.outline
        border.width: 1
        opacity: root.refreshing ? 1 : Math.min(1, root.pulled / root.threshold)
        AdaptiveProgressRing {
            objectName: "pullRing"
            anchors.centerIn: parent
            width: AppTheme.progressSize - 8
            height: width
            visible: root.refreshing
        }
        AdaptiveIcon {
            anchors.centerIn: parent
            visible: !root.refreshing
            name: AdaptiveIcons.refresh
            rotation: 360 * Math.min(1, root.pulled / root.threshold)
            color: AppTheme.iconColor
        }
    }
}
