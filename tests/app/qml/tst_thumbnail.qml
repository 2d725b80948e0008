import QtQuick
import QtTest
import Tunora.App
import Tunora.Views
import Tunora.Testing

// Artwork addresses: the rewrite table, and the fall-back chain of a song's
// thumbnail against a loopback server (shown size, medium, low, then the
// placeholder).
Item {
    id: root
    width: 400
    height: 300

    TestKit { id: kit }
    Component {
        id: thumbnail
        SongThumbnail { width: 60; height: 60; dp: 1; requestWidth: 60 }
    }

    TestCase {
        name: "Thumbnail"
        when: windowShown

        function test_rewrite_data() {
            return [
                { tag: "rounds the product up", url: "https://i/a=w60-h60-l90", dp: 1.25, width: 150, expected: "https://i/a=w188-h188-l90" },
                { tag: "whole product", url: "https://i/a=w544-h544", dp: 1, width: 150, expected: "https://i/a=w150-h150" },
                { tag: "sized s piece", url: "https://i/a=s1200", dp: 2, width: 40, expected: "https://i/a=s80" },
                { tag: "still for a width", url: "https://v/vi/x/sddefault.jpg", dp: 1, width: 100, expected: "https://v/vi/x/mqdefault.jpg" },
                { tag: "no width asks high", url: "https://i/a=w540-h225", dp: 1, width: 0, expected: "https://i/a=w500-h500" },
                { tag: "spaces trimmed", url: "  https://i/a=w60-h60 \n", dp: 1, width: 0, expected: "https://i/a=w500-h500" },
            ]
        }
        function test_rewrite(data) {
            compare(ViewRules.enhancedImage(data.url, data.dp, data.width), data.expected)
        }

        function test_chain_data() {
            return [
                { tag: "shown size answers", failing: [], shown: "w60-h60" },
                { tag: "medium after the shown size", failing: ["w60-h60"], shown: "w300-h300" },
                { tag: "low after medium", failing: ["w60-h60", "w300-h300"], shown: "w100-h100" },
                { tag: "placeholder after all", failing: ["w60-h60", "w300-h300", "w100-h100"], shown: "" },
            ]
        }
        function test_chain(data) {
            const path = "/art/" + data.tag.replace(/ /g, "-") + "="
            for (const size of ["w60-h60", "w300-h300", "w100-h100"])
                kit.serveImage(path + size, data.failing.indexOf(size) >= 0 ? 404 : 200)
            const view = createTemporaryObject(thumbnail, root, { url: kit.base + path + "w226-h226" })
            compare(view.chain, [kit.base + path + "w60-h60", kit.base + path + "w300-h300", kit.base + path + "w100-h100"])
            if (data.shown.length > 0) {
                tryVerify(() => String(view.shown).endsWith(data.shown), 5000)
                verify(!view.failed)
            } else {
                tryVerify(() => view.failed, 5000)
                compare(String(view.shown), "")
            }
        }

        // These tests draw with the software scene graph, which runs no
        // shader effects: the corners are still cut.
        function test_roundedCornersWithoutShaderEffects() {
            kit.serveImage("/art/round=w60-h60", 200)
            const back = createTemporaryQmlObject("import QtQuick; Rectangle { width: 60; height: 60; color: 'red' }", root)
            const view = createTemporaryObject(thumbnail, back, { url: kit.base + "/art/round=w60-h60", radius: 12 })
            tryVerify(() => String(view.shown).endsWith("w60-h60"), 5000)
            let picture
            tryVerify(() => {
                picture = grabImage(back)
                return Qt.colorEqual(picture.pixel(30, 30), "#1565c0")
            }, 5000)
            verify(Qt.colorEqual(picture.pixel(1, 1), "red"), "the corner is cut")
            verify(Qt.colorEqual(picture.pixel(58, 58), "red"), "the corner is cut")
            verify(Qt.colorEqual(picture.pixel(30, 1), "#1565c0"), "the edge stays")
            verify(Qt.colorEqual(picture.pixel(1, 30), "#1565c0"), "the edge stays")
        }

        // A thumbnail that stays (the mini player's) while song after song
        // comes: the canvas that cuts its corners holds only the picture on
        // screen, not every picture it drew before.
        function test_roundedThumbnailLetsThePictureBeforeGo() {
            const paths = ["/art/first=w60-h60", "/art/second=w60-h60", "/art/third=w60-h60"]
            for (const path of paths)
                kit.serveImage(path, 200)
            const view = createTemporaryObject(thumbnail, root, { url: kit.base + paths[0], radius: 12 })
            const canvas = findChild(view, "roundedImageCanvas")
            verify(canvas !== null, "the corners are cut by a canvas")
            for (let i = 0; i < paths.length; ++i) {
                view.url = kit.base + paths[i]
                tryVerify(() => canvas.drawn === kit.base + paths[i], 5000)
                verify(canvas.isImageLoaded(kit.base + paths[i]))
                for (let j = 0; j < i; ++j)
                    verify(!canvas.isImageLoaded(kit.base + paths[j]), "still holds " + paths[j])
            }
        }

        // A host that holds its answer: the placeholder shows while no
        // image has come yet, and an image that loads covers it.
        function test_placeholderWhileTheFirstImageIsHeld() {
            kit.holdImage("/art/held=w60-h60")
            const view = createTemporaryObject(thumbnail, root, { url: kit.base + "/art/held=w226-h226" })
            tryVerify(() => kit.requestedPaths().indexOf("/art/held=w60-h60") >= 0, 5000)
            verify(!view.failed)
            compare(String(view.shown), "")
            verify(findChild(view, "thumbnailPlaceholder").visible, "nothing shows while the image is held")
            kit.serveImage("/art/ready=w60-h60", 200)
            view.url = kit.base + "/art/ready=w226-h226"
            tryVerify(() => String(view.shown).endsWith("ready=w60-h60"), 5000)
            verify(!findChild(view, "thumbnailPlaceholder").visible)
        }

        function test_noAddressShowsThePlaceholder() {
            const view = createTemporaryObject(thumbnail, root, { url: "" })
            compare(view.chain.length, 0)
        }
    }
}
