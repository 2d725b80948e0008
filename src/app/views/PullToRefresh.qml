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
// - Wheel or touchpad turns are a pull only when deliberate: a gesture (turns
//   closer than `wheelSettle` apart) that begins with the view already
//   resting at its top, turning upwards, and adds up to `wheelThreshold`
//   (four notches of a mouse wheel), held there until the gesture ends (a
//   pause, or a touchpad's fingers lifting), asks once. A turn downwards
//   gives the pull up; a gesture that scrolled up to the top, a touchpad's
//   momentum and a short pull of a notch or two ask nothing. The turns that
//   pull nothing reach the view as ever.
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
    // What wheel or touchpad turns at the top add up to before they pull:
    // four notches of a mouse wheel (each counts half its 120 eighths of a
    // degree), so that a notch or two of overscroll never reloads a page.
    property real wheelThreshold: 4 * threshold
    // The pause that ends a wheel gesture.
    property int wheelSettle: 400
    signal refresh()
    // The ring comes down from the view's top edge, never over what lies above.
    clip: true

    // How far the view is pulled past its top now, from 0.
    readonly property real pulled: flickable ? Math.max(0, -flickable.verticalOvershoot,
                                                        wheelSum * threshold / wheelThreshold) : 0
    // The pull reached the threshold during the drag under way.
    property bool armed: false
    property real wheelSum: 0
    // The wheel gesture under way began with the view resting at its top.
    property bool wheelFromTop: false

    function ask() {
        armed = false
        wheelSum = 0
        if (!refreshing)
            refresh()
    }
    // A wheel gesture ended: a pull held past the threshold asks.
    function wheelEnded() {
        settle.stop()
        const held = wheelSum >= wheelThreshold
        wheelSum = 0
        wheelFromTop = false
        if (held)
            ask()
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
            const atTop = root.flickable !== null && root.flickable.atYBeginning
            wheel.accepted = false
            if (wheel.phase === Qt.ScrollEnd) {
                root.wheelEnded()
                return
            }
            if (!settle.running)
                root.wheelFromTop = atTop
            settle.restart()
            if (delta < 0 || !atTop) {
                // Scrolling the view: whatever was pulled is given up, and
                // this gesture pulls no more.
                root.wheelSum = 0
                root.wheelFromTop = false
                return
            }
            if (delta === 0 || !root.wheelFromTop || root.refreshing || wheel.phase === Qt.ScrollMomentum)
                return
            wheel.accepted = true
            root.wheelSum = Math.min(root.wheelSum + delta, root.wheelThreshold)
        }
    }
    Timer {
        id: settle
        interval: root.wheelSettle
        onTriggered: root.wheelEnded()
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
