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
    // The keyboard gives the focus (Tab), a click does not: a click's
    // focus would show no ring, and Space would press the button again
    // unseen (a window it opened would open once more).
    focusPolicy: Qt.TabFocus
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
            // The keyboard's focus darkens the fill as a press does: a ring
            // in the fill's own colour alone is hard to tell from the button
            // (a white button on the dark theme).
            opacity: control.pressed || ring.shown ? 0.12 : control.hovered ? 0.08 : 0
        }
    }
    FocusRing {
        id: ring
        controlRadius: control.radius
        ringColor: control.backgroundColor
    }
}
