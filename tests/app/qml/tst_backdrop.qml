import QtQuick
import QtTest
import Tunora.App
import Tunora.Testing

// The blur behind the options popup and the glass frame: which part of the
// page it takes as the panel moves and scales, that it takes nothing while
// closed, and that a panel with no blur under it is opaque.
Item {
    id: root
    width: 1000
    height: 800

    TestKit { id: kit }
    Rectangle { id: page; anchors.fill: parent; color: "#3050a0" }
    Item { id: frame; anchors.fill: parent }
    Component {
        id: popup
        OptionsPopup { parent: frame }
    }

    Component {
        id: glass
        GlassWindow { title: "Options" }
    }

    TestCase {
        name: "Backdrop"
        when: windowShown

        function open(shaders) {
            const view = createTemporaryObject(popup, root, {
                song: kit.value('{"videoId":"v1"}'), anchorPosition: Qt.point(900, 60), anchorSize: Qt.size(40, 40) })
            const backdrop = findChild(view.background, "popupBackdrop")
            backdrop.source = page
            backdrop.shadersRun = shaders
            view.open()
            tryVerify(() => view.opened)
            return [view, backdrop]
        }

        function test_followsThePanel() {
            const [view, backdrop] = open(false)
            compare(backdrop.sourceRect, Qt.rect(view.x, view.y, view.width, view.height))
            view.anchorPosition = Qt.point(500, 300)
            compare(backdrop.sourceRect, Qt.rect(view.x, view.y, view.width, view.height))
            // Grows out of its top right corner: that corner stays put.
            view.scale = 0.5
            compare(backdrop.sourceRect.x + backdrop.sourceRect.width, view.x + view.width)
            compare(backdrop.sourceRect.y, view.y)
            compare(backdrop.sourceRect.width, view.width / 2)
        }

        function test_followsTheGlassFrameAsItScales() {
            const view = createTemporaryObject(glass, root)
            const backdrop = findChild(view.background, "glassBackdrop")
            backdrop.source = page
            view.open()
            tryVerify(() => view.opened)
            compare(backdrop.sourceRect, Qt.rect(view.x, view.y, view.width, view.height))
            // Grows out of its centre.
            view.scale = 0.5
            compare(backdrop.sourceRect, Qt.rect(view.x + view.width / 4, view.y + view.height / 4,
                                                 view.width / 2, view.height / 2))
        }

        function test_takesNothingWithoutShaders() {
            const [view, backdrop] = open(false)
            verify(!backdrop.live)
            compare(backdrop.picture, null)
        }

        // Over the blur, the panels' tint is translucent; with no blur (the
        // software scene graph), opaque: the page's text never shows
        // through their rows.
        function test_aPanelWithoutTheBlurIsOpaque_data() {
            return [
                { tag: "glass window, no blur", glass: true, shaders: false },
                { tag: "glass window, blurred", glass: true, shaders: true },
                { tag: "options popup, no blur", glass: false, shaders: false },
                { tag: "options popup, blurred", glass: false, shaders: true },
            ]
        }
        function test_aPanelWithoutTheBlurIsOpaque(data) {
            const view = data.glass ? createTemporaryObject(glass, root)
                                    : createTemporaryObject(popup, root, {
                                          song: kit.value('{"videoId":"v1"}'), anchorPosition: Qt.point(900, 60),
                                          anchorSize: Qt.size(40, 40) })
            const backdrop = findChild(view.background, data.glass ? "glassBackdrop" : "popupBackdrop")
            backdrop.source = page
            backdrop.shadersRun = data.shaders
            view.open()
            tryVerify(() => view.opened)
            const panel = findChild(view.background, data.glass ? "glassPanel" : "popupPanel")
            verify(panel !== null)
            if (data.shaders) {
                verify(panel.color.a < 1, "the tint hides the blur")
                return
            }
            compare(panel.color.a, 1)
            // As drawn: the panel's pixels are its colour, not a blend.
            const shot = grabImage(view.background)
            const pixel = shot.pixel(view.background.width / 2, view.background.height - 4)
            verify(Math.abs(pixel.a - 1) < 0.01, "the panel lets " + (1 - pixel.a) + " of the page through")
        }

        function test_takesNothingWhileClosed() {
            const [view, backdrop] = open(true)
            verify(backdrop.picture !== null)
            compare(backdrop.picture.sourceRect, backdrop.sourceRect)
            compare(backdrop.picture.sourceItem, page)
            view.close()
            tryVerify(() => !view.visible)
            compare(backdrop.picture, null)
        }
    }
}
