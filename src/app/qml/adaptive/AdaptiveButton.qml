import QtQuick
import QtQuick.Templates as T

// A text button: the label in the primary colour on a surface that shows
// hover and press.
T.Button {
    id: control
    property color foregroundColor: AppTheme.primary
    property alias focusRingColor: ring.ringColor
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    // The keyboard gives the focus (Tab), a click does not: a click's
    // focus would show no ring, and Space would press the button again
    // unseen (a window it opened would open once more).
    focusPolicy: Qt.TabFocus
    leftPadding: AppTheme.buttonPaddingX / 2
    rightPadding: AppTheme.buttonPaddingX / 2
    font: AppTheme.labelLarge

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.foregroundColor
        opacity: control.enabled ? 1 : 0.38
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: AppTheme.buttonHeight
        radius: AppTheme.buttonRadius
        color: control.pressed ? AppTheme.pressedOverlay : control.hovered ? AppTheme.hoverOverlay : "transparent"
    }
    FocusRing {
        id: ring
        controlRadius: AppTheme.buttonRadius
        ringColor: control.foregroundColor
    }
}
