import QtQuick
import QtQuick.Templates as T

// A check box row: the box at the start, its label after it. Tab reaches
// it; Space, Enter or a click flips it.
T.CheckBox {
    id: control
    readonly property int boxSize: 18

    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: AppTheme.spacing
    leftPadding: AppTheme.tilePaddingX
    rightPadding: AppTheme.tilePaddingX
    spacing: AppTheme.tileGap
    font: AppTheme.bodyLarge

    function activate() { toggle(); toggled() }

    indicator: Rectangle {
        implicitWidth: control.boxSize
        implicitHeight: control.boxSize
        x: control.mirrored ? control.width - width - control.leftPadding : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 2
        color: control.checked ? AppTheme.primary : "transparent"
        border.width: control.checked ? 0 : 2
        border.color: AppTheme.surfaceText
        AdaptiveIcon {
            anchors.centerIn: parent
            visible: control.checked
            name: "check"
            size: control.boxSize - 2
            color: AppTheme.primaryText
        }
    }
    contentItem: Text {
        leftPadding: control.mirrored ? 0 : control.indicator.width + control.spacing
        rightPadding: control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: AppTheme.surfaceText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: AppTheme.fieldHeight
        color: control.pressed ? AppTheme.pressedOverlay : control.hovered ? AppTheme.hoverOverlay : "transparent"
    }
    FocusRing {
        inside: true
    }
}
