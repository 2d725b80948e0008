import QtQuick
import QtQuick.Templates as T

// An icon button: icon.name is a glyph of AdaptiveIcons.
T.Button {
    id: control
    property color color: AppTheme.iconColor
    property alias focusRingColor: ring.ringColor
    // The keyboard gives the focus (Tab), a click does not: a click's
    // focus would show no ring, and Space would press the button again
    // unseen (a window it opened would open once more).
    focusPolicy: Qt.TabFocus
    implicitWidth: AppTheme.iconButtonSize
    implicitHeight: AppTheme.iconButtonSize
    padding: 0
    Accessible.name: icon.name

    contentItem: AdaptiveIcon {
        name: control.icon.name
        size: AppTheme.iconSize
        color: control.color
        opacity: control.enabled ? 1 : 0.38
    }
    background: Rectangle {
        radius: width / 2
        color: control.pressed ? AppTheme.pressedOverlay : control.hovered ? AppTheme.hoverOverlay : "transparent"
    }
    FocusRing {
        id: ring
        controlRadius: control.width / 2
        ringColor: control.color
    }
}
