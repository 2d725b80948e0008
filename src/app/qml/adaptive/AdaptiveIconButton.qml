import QtQuick
import QtQuick.Templates as T

// An icon button: icon.name is a glyph of AdaptiveIcons.
T.Button {
    id: control
    property color color: AppTheme.iconColor
    property alias focusRingColor: ring.ringColor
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
