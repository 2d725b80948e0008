import QtQuick
import QtQuick.Templates as T

// A switch: a pill-shaped track with a round thumb that sits at the end
// when on (the start when off, mirrored right to left).
T.Switch {
    id: control
    readonly property int trackWidth: 52
    readonly property int trackHeight: 32

    implicitWidth: Math.max(implicitBackgroundWidth, implicitIndicatorWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 0

    indicator: Rectangle {
        implicitWidth: control.trackWidth
        implicitHeight: control.trackHeight
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? AppTheme.primary : AppTheme.fieldFill
        border.width: control.checked ? 0 : 2
        border.color: AppTheme.outline
        opacity: control.enabled ? 1 : 0.38
        Behavior on color { ColorAnimation { duration: AppTheme.themeAnimation } }

        Rectangle {
            property real diameter: control.pressed ? 28 : control.checked ? 24 : 16
            readonly property real margin: (parent.height - diameter) / 2
            width: diameter
            height: diameter
            radius: diameter / 2
            y: margin
            x: (control.checked !== control.mirrored) ? parent.width - diameter - margin : margin
            color: control.checked ? AppTheme.primaryText : AppTheme.outline
            Behavior on x { NumberAnimation { duration: AppTheme.themeAnimation / 2 } }
            Behavior on diameter { NumberAnimation { duration: AppTheme.themeAnimation / 2 } }
        }
    }
    FocusRing {
        target: control.indicator
        controlRadius: control.trackHeight / 2
    }
}
