import QtQuick

// The four outer corners of a rounded rectangle, filled in the colours of
// what lies around it: laid over a rectangular picture, it shows the picture
// with rounded corners. The software scene graph runs no masks; there an
// opaque picture drawn at its own size costs a plain copy each frame, where
// a rounded copy of it (a canvas) costs a blend of every pixel.
//
// Each half is the inside of a ring whose inner edge is the rounded outline:
// a Rectangle's border, clipped to the half, leaves only the corners outside
// that outline. The ring reaches `radius` past each side, so that its inner
// arcs have the outline's radius and centres and it covers each corner
// square whole.
Item {
    id: mask
    property real radius: 0
    // The two top corners' colour, and the two bottom ones'.
    property color color: "transparent"
    property color bottomColor: color

    visible: radius > 0

    // The top half, or the bottom one when it lies lower: its colour follows
    // from its place rather than a property of its own, which would cost
    // each half script objects as it is made.
    component Half: Item {
        width: mask.width
        height: mask.height / 2
        clip: true
        Rectangle {
            x: -mask.radius
            y: -mask.radius - parent.y
            width: mask.width + 2 * mask.radius
            height: mask.height + 2 * mask.radius
            radius: 2 * mask.radius
            color: "transparent"
            border.width: mask.radius
            border.color: parent.y > 0 ? mask.bottomColor : mask.color
        }
    }

    Half {}
    Half {
        y: mask.height / 2
    }
}
