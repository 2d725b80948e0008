import QtQuick
import QtQuick.Shapes

// An indeterminate progress ring, stroke 4.5.
Item {
    id: ring
    property color color: AppTheme.primary
    implicitWidth: AppTheme.progressSize
    implicitHeight: AppTheme.progressSize

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 1200; loops: Animation.Infinite; running: ring.visible
        }
        ShapePath {
            strokeColor: ring.color
            strokeWidth: AppTheme.progressStroke
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.width / 2 - AppTheme.progressStroke
                radiusY: ring.height / 2 - AppTheme.progressStroke
                startAngle: 0
                sweepAngle: 270
            }
        }
    }
}
