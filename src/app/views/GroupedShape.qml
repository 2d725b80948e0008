import QtQuick
import QtQuick.Shapes

// A rectangle whose two top corners share one radius and whose two bottom
// corners share another: a settings row's outline, filled or stroked (Qt
// Quick's Rectangle has one radius for all four corners). The radii are
// clamped to half the smaller side.
Shape {
    id: shape
    property real topRadius: 0
    property real bottomRadius: 0
    property color fillColor: "transparent"
    property color strokeColor: "transparent"
    property real strokeWidth: 0
    // Inset of the outline from the item's edges (half the stroke keeps a
    // stroke inside them).
    property real inset: strokeWidth / 2

    readonly property real x0: inset
    readonly property real y0: inset
    readonly property real x1: width - inset
    readonly property real y1: height - inset
    readonly property real limit: Math.max(0, Math.min(x1 - x0, y1 - y0) / 2)
    readonly property real rt: Math.min(topRadius, limit)
    readonly property real rb: Math.min(bottomRadius, limit)

    antialiasing: true

    ShapePath {
        fillColor: shape.fillColor
        strokeColor: shape.strokeWidth > 0 ? shape.strokeColor : "transparent"
        strokeWidth: shape.strokeWidth > 0 ? shape.strokeWidth : -1
        startX: shape.x0 + shape.rt
        startY: shape.y0
        PathLine { x: shape.x1 - shape.rt; y: shape.y0 }
        PathArc { x: shape.x1; y: shape.y0 + shape.rt; radiusX: shape.rt; radiusY: shape.rt }
        PathLine { x: shape.x1; y: shape.y1 - shape.rb }
        PathArc { x: shape.x1 - shape.rb; y: shape.y1; radiusX: shape.rb; radiusY: shape.rb }
        PathLine { x: shape.x0 + shape.rb; y: shape.y1 }
        PathArc { x: shape.x0; y: shape.y1 - shape.rb; radiusX: shape.rb; radiusY: shape.rb }
        PathLine { x: shape.x0; y: shape.y0 + shape.rt }
        PathArc { x: shape.x0 + shape.rt; y: shape.y0; radiusX: shape.rt; radiusY: shape.rt }
    }
}
