import QtQuick

// The child on a transparent surface that answers tap, long press and
// secondary (right) click with a hover and press highlight and no splash;
// the highlight changes over 200 ms. Tab reaches it and the Select keys act
// as a tap.
Item {
    id: well
    default property alias content: inner.data
    property real padding: 0
    property real radius: 0
    readonly property bool pressed: area.pressed
    readonly property bool hovered: area.containsMouse
    signal tapped()
    signal longPressed()
    signal secondaryTapped()
    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding

    // The Select keys' and the accessible press's action: a signal with its
    // handler rather than a function, which would cost each well (a card
    // of a grid) script objects of its own as it is made.
    signal activate()
    onActivate: tapped()
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.onPressAction: activate()

    Rectangle {
        anchors.fill: parent
        radius: well.radius
        color: area.pressed ? AppTheme.pressedOverlay : area.containsMouse ? AppTheme.hoverOverlay : "transparent"
        Behavior on color { ColorAnimation { duration: AppTheme.themeAnimation } }
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: well.padding
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => mouse.button === Qt.RightButton ? well.secondaryTapped() : well.tapped()
        onPressAndHold: mouse => { if (mouse.button === Qt.LeftButton) well.longPressed() }
    }
    // Made while the well holds the focus only: the ring shows for a focus
    // the keyboard gave.
    Loader {
        anchors.fill: parent
        z: 1000
        active: well.activeFocus
        sourceComponent: FocusRing {
            control: well
            target: parent
            inside: true
            controlRadius: well.radius
        }
    }
}
