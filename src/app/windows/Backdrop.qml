import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects

// The blurred picture of what lies behind a translucent panel, filling the
// panel's background and clipped to its rounded corners. It is taken from
// the window's content (the shell and the pages), never from the overlay
// the panels sit in, so a panel never blurs itself. The picture is taken at
// an eighth of the panel's size (the downsampling already blurs), blurred
// with the sigma scaled down to match, then stretched over the panel.
// Nothing is taken while the panel is hidden, nor on a scene graph that
// cannot run shaders (the software one): there the panel keeps its tint.
Item {
    id: backdrop
    // The popup whose background this fills; its position, size and scale
    // decide which part of the window lies behind it.
    property Popup panel
    // What lies behind every panel: the window's content item.
    property Item source: ApplicationWindow.contentItem
    property real radius: 0
    // The blur's sigma in window pixels.
    property real sigma: 30
    // Laid over the picture: the popup's dimming barrier is in the overlay,
    // out of the picture, so the panel shows it through this.
    property color dim: "transparent"
    // Window pixels per texel of the picture.
    property real reduction: 8
    property bool shadersRun: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown

    // The part of the source under the panel as it is drawn now: moved and
    // scaled with it while it opens and closes.
    readonly property rect sourceRect: {
        if (!panel || !source)
            return Qt.rect(0, 0, 0, 0)
        // Dependencies: mapToItem reads the geometry these change.
        panel.x; panel.y; panel.width; panel.height; panel.scale; source.width; source.height
        return backdrop.mapToItem(source, 0, 0, backdrop.width, backdrop.height)
    }
    readonly property bool live: shadersRun && panel !== null && panel.visible && source !== null
    readonly property size textureSize: Qt.size(Math.max(1, Math.ceil(backdrop.width / reduction)),
                                                Math.max(1, Math.ceil(backdrop.height / reduction)))
    // The picture while live, else null.
    readonly property Item picture: blur.item ? blur.item.picture : null

    Loader {
        id: blur
        anchors.fill: parent
        active: backdrop.live
        sourceComponent: Item {
            property alias picture: picture
            // Scaled to nothing at the start of the opening: no picture
            // then, as an empty source rectangle would take all the source.
            visible: backdrop.sourceRect.width >= 1 && backdrop.sourceRect.height >= 1
            layer.enabled: backdrop.radius > 0
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: blur.width; height: blur.height; radius: backdrop.radius }
            }

            // The window's own colour, which the content leaves
            // transparent where it draws no background.
            Rectangle {
                anchors.fill: parent
                color: backdrop.Window.window ? backdrop.Window.window.color : "transparent"
            }
            ShaderEffectSource {
                id: picture
                objectName: "backdropPicture"
                sourceItem: backdrop.source
                sourceRect: backdrop.sourceRect
                textureSize: backdrop.textureSize
                live: true
                hideSource: false
                visible: false
            }
            // Blurred at the picture's own size, then stretched: cheap on
            // any renderer, and the stretching smooths it further.
            GaussianBlur {
                width: backdrop.textureSize.width
                height: backdrop.textureSize.height
                transform: Scale {
                    xScale: blur.width / backdrop.textureSize.width
                    yScale: blur.height / backdrop.textureSize.height
                }
                source: picture
                deviation: backdrop.sigma / backdrop.reduction
                radius: Math.ceil(2 * deviation)
                samples: 2 * radius + 1
                transparentBorder: false
            }
            Rectangle {
                anchors.fill: parent
                color: backdrop.dim
            }
        }
    }
}
