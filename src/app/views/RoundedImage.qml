import QtQuick
import Qt5Compat.GraphicalEffects
import Tunora.Views

// An image with rounded corners. Where the scene graph runs shader effects a
// mask clips the image; Qt's software scene graph runs none, so there a
// canvas paints the image inside the rounded outline instead.
Item {
    id: root
    // The address from outside; the image loads it only when it is http(s).
    property string source
    property alias status: image.status
    // Image.PreserveAspectCrop, Image.PreserveAspectFit or Image.Stretch.
    property int fillMode: Image.PreserveAspectCrop
    property real radius: 0
    // The size to decode the picture at (its sourceSize); unset (0 by 0),
    // its own size.
    property size decodeSize
    readonly property bool painted: radius > 0 && GraphicsInfo.api === GraphicsInfo.Software

    Image {
        id: image
        anchors.fill: parent
        source: root.source.length > 0 ? ViewRules.imageSource(root.source) : ""
        fillMode: root.fillMode
        smooth: true
        mipmap: true
        asynchronous: true
        visible: !root.painted
        // The decode size when one is set, else unset (undefined resets
        // it): a plain binding rather than a Binding object for each image.
        sourceSize: root.decodeSize.width > 0 && root.decodeSize.height > 0 ? root.decodeSize : undefined
        layer.enabled: root.radius > 0 && !root.painted
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: image.width; height: image.height; radius: root.radius }
        }
        onStatusChanged: if (canvas.item) canvas.item.requestPaint()
        onSourceSizeChanged: if (canvas.item) canvas.item.requestPaint()
    }

    // What the canvas paints changes: it paints again. Handlers here and on
    // the image rather than connections and functions in the canvas: those
    // would cost each image script objects of their own.
    onRadiusChanged: if (canvas.item) canvas.item.requestPaint()
    onFillModeChanged: if (canvas.item) canvas.item.requestPaint()

    Loader {
        id: canvas
        anchors.fill: parent
        active: root.painted
        sourceComponent: Canvas {
            objectName: "roundedImageCanvas"
            // The canvas's picture is its own size, so it lands pixel for
            // pixel and needs no filtering. Filtered, the raster engine
            // draws a picture with transparent pixels span by span on its
            // thread pool instead of copying it, and that on every repaint
            // of the window (the now-playing artwork: 20 times a second).
            smooth: false
            // The address drawn last. The canvas keeps every image it drew
            // until it is told to let go, so one that lives long (the mini
            // player's) would keep each song's artwork: the one drawn before
            // goes as soon as another is drawn.
            property string drawn
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const w = image.sourceSize.width
                const h = image.sourceSize.height
                if (image.status !== Image.Ready || w <= 0 || h <= 0 || width <= 0 || height <= 0)
                    return
                const source = String(image.source)
                if (drawn !== source) {
                    if (drawn.length > 0)
                        unloadImage(drawn)
                    drawn = source
                }
                ctx.beginPath()
                ctx.roundedRect(0, 0, width, height, root.radius, root.radius)
                ctx.clip()
                if (root.fillMode === Image.PreserveAspectCrop) {
                    // The middle of the picture at the item's proportions.
                    // The source rectangle must lie inside the picture:
                    // width / (width / w) may come out a hair above w,
                    // which drawImage refuses.
                    const scale = Math.max(width / w, height / h)
                    const sw = Math.min(w, width / scale)
                    const sh = Math.min(h, height / scale)
                    const sx = Math.max(0, (w - sw) / 2)
                    const sy = Math.max(0, (h - sh) / 2)
                    ctx.drawImage(image, sx, sy, sw, sh, 0, 0, width, height)
                } else if (root.fillMode === Image.PreserveAspectFit) {
                    const scale = Math.min(width / w, height / h)
                    const dw = w * scale
                    const dh = h * scale
                    ctx.drawImage(image, 0, 0, w, h, (width - dw) / 2, (height - dh) / 2, dw, dh)
                } else {
                    ctx.drawImage(image, 0, 0, w, h, 0, 0, width, height)
                }
            }
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
        }
    }
}
