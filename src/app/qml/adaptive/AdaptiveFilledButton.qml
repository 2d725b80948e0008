import QtQuick
import QtQuick.Templates as T

// A filled button. The colour, corner radius and padding, when set, hold in
// every state of the button; a child other than a label replaces
// contentItem.
T.Button {
    id: control
    property color backgroundColor: AppTheme.primary
    property color foregroundColor: AppTheme.primaryText
    property real radius: AppTheme.buttonRadius
    property alias focusRingColor: ring.ringColor

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: AppTheme.buttonPaddingX
    rightPadding: AppTheme.buttonPaddingX
    font: AppTheme.labelLarge

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.foregroundColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: AppTheme.buttonHeight
        radius: control.radius
        color: control.backgroundColor
        opacity: control.enabled ? 1 : 0.38
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.foregroundColor
            opacity: control.pressed ? 0.12 : control.hovered ? 0.08 : 0
        }
    }
    FocusRing {
        id: ring
        controlRadius: control.radius
        ringColor: control.backgroundColor
    }
}
