import QtQuick
import QtQuick.Templates as T

// An outlined button: label, icon (icon.name, a glyph of AdaptiveIcons) and
// outline in the theme's primary colour in every state.
T.Button {
    id: control
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    // The keyboard gives the focus (Tab), a click does not: a click's
    // focus would show no ring, and Space would press the button again
    // unseen (a window it opened would open once more).
    focusPolicy: Qt.TabFocus
    leftPadding: AppTheme.buttonPaddingX
    rightPadding: AppTheme.buttonPaddingX
    spacing: AppTheme.spacing
    font: AppTheme.labelLarge

    contentItem: Row {
        spacing: control.icon.name !== "" ? control.spacing : 0
        AdaptiveIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.icon.name !== ""
            name: control.icon.name
            size: AppTheme.iconSize * 0.75
            color: AppTheme.primary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: AppTheme.primary
        }
    }
    background: Rectangle {
        implicitHeight: AppTheme.buttonHeight
        radius: AppTheme.buttonRadius
        border.width: 1
        border.color: AppTheme.primary
        color: control.pressed ? AppTheme.pressedOverlay : control.hovered ? AppTheme.hoverOverlay : "transparent"
    }
    FocusRing { controlRadius: AppTheme.buttonRadius }
}
