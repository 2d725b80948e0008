import QtQuick
import QtQuick.Templates as T

// A round icon button of the player's controls: a glyph of AdaptiveIcons
// at the given size, with 8 pixels of touch area around it.
T.AbstractButton {
    id: control
    property string iconName
    property int iconSize: 24
    property color color: "#ffffff"
    implicitWidth: iconSize + 16
    implicitHeight: iconSize + 16
    padding: 0
    Accessible.name: iconName
    focusPolicy: Qt.TabFocus

    contentItem: AdaptiveIcon {
        name: control.iconName
        size: control.iconSize
        color: control.color
    }
    background: Rectangle {
        radius: width / 2
        color: control.pressed ? Qt.rgba(1, 1, 1, 0.18) : control.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
    }
    FocusRing {
        controlRadius: control.width / 2
        ringColor: AppTheme.focusRingOnDark
    }
}
