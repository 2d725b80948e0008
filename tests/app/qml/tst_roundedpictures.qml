import QtQuick
import QtTest
import Tunora.App
import Tunora.Views
import Tunora.Testing

// Pictures whose corners are painted over in the colour around them rather
// than cut (the software scene graph these tests draw with): the mask draws
// exactly a rounded rectangle's outline, a mosaic's corners take the colour
// it lies on, and a library card looks as its translucent picture did over
// the window.
Item {
    id: root
    width: 700
    height: 400

    TestKit { id: kit }

    Component {
        id: maskedSquare
        Rectangle {
            property alias radius: mask.radius
            property alias maskColor: mask.color
            property alias bottomColor: mask.bottomColor
            color: "#1565c0"
            CornerMask { id: mask; anchors.fill: parent }
        }
    }
    Component {
        id: roundedSquare
        Rectangle { color: "#1565c0" }
    }
    Component {
        id: mosaic
        PlaylistThumbnail { size: 100; radius: 12 }
    }
    Component {
        id: card
        LibraryCard {
            width: 192
            height: 240
            index: 0
            cardKey: "k"
            kind: "library"
            title: "A saved album"
            ownSubtitle: "Album"
            count: -1
            image: "cover"
            cover: ""
            mosaic: []
            cubit: null
        }
    }

    Component {
        id: plain
        Rectangle {}
    }

    function same(a, b) {
        return Math.abs(a.r - b.r) < 0.01 && Math.abs(a.g - b.g) < 0.01 && Math.abs(a.b - b.b) < 0.01
    }

    TestCase {
        name: "RoundedPictures"
        when: windowShown

        // The pointer away from where the cards lie.
        function init() {
            mouseMove(root, root.width - 1, root.height - 1)
        }

        function surface(color, width, height) {
            return createTemporaryObject(plain, root, { color: color, width: width || 300, height: height || 300 })
        }

        // Every pixel of the masked square, the corners' smoothing too, is
        // the rounded Rectangle's over the same surface.
        function test_maskDrawsTheRoundedOutline_data() {
            return [
                { tag: "a row's thumbnail", size: 50, radius: 3 },
                { tag: "a header's mosaic", size: 225, radius: 8 },
                { tag: "a library card", size: 192, radius: 12 },
                { tag: "wider than high", size: 120, height: 60, radius: 12 },
            ]
        }
        function test_maskDrawsTheRoundedOutline(data) {
            const height = data.height || data.size
            const back = surface("#fcf8f8", 2 * data.size + 10, height)
            const masked = createTemporaryObject(maskedSquare, back,
                                                 { width: data.size, height: height, radius: data.radius,
                                                   maskColor: "#fcf8f8" })
            const rounded = createTemporaryObject(roundedSquare, back,
                                                  { x: data.size + 10, y: 0, width: data.size, height: height,
                                                    radius: data.radius })
            waitForRendering(back)
            const picture = grabImage(back)
            let differing = 0
            for (let y = 0; y < height; ++y) {
                for (let x = 0; x < data.size; ++x) {
                    if (!same(picture.pixel(x, y), picture.pixel(x + data.size + 10, y)))
                        ++differing
                }
            }
            compare(differing, 0, "pixels unlike the rounded rectangle's")
        }

        // Top and bottom corners in their own colours; the edges between
        // them stay the picture's.
        function test_maskPaintsEachHalfsCornersInItsColour() {
            const back = surface("white")
            const masked = createTemporaryObject(maskedSquare, back,
                                                 { width: 100, height: 100, radius: 12, maskColor: "red",
                                                   bottomColor: "lime" })
            waitForRendering(back)
            const picture = grabImage(back)
            verify(Qt.colorEqual(picture.pixel(0, 0), "red"))
            verify(Qt.colorEqual(picture.pixel(99, 0), "red"))
            verify(Qt.colorEqual(picture.pixel(0, 99), "lime"))
            verify(Qt.colorEqual(picture.pixel(99, 99), "lime"))
            for (const [x, y] of [[50, 0], [0, 50], [99, 50], [50, 99], [50, 50]])
                verify(Qt.colorEqual(picture.pixel(x, y), "#1565c0"), "at " + x + "," + y)
        }

        // A mosaic's outer corners take the colour it lies on; its covers,
        // decoded at their tiles' sizes, fill the rest.
        function test_mosaicsCornersTakeItsSurfacesColour() {
            const back = surface("red", 100, 100)
            const songs = kit.value(JSON.stringify([{ videoId: "m", title: "M",
                thumbnails: [{ url: kit.base + "/art/mosaic=w60-h60", width: 60 }] }]))
            const view = createTemporaryObject(mosaic, back, { songs: songs, cornerColor: "lime" })
            let tile
            tryVerify(() => (tile = findChild(view, "mosaicTile")) !== null)
            for (const address of tile.chain)
                kit.serveImage(address.substring(kit.base.length), 200)
            let shot
            tryVerify(() => {
                shot = grabImage(back)
                return Qt.colorEqual(shot.pixel(50, 50), "#1565c0")
            }, 5000)
            compare(tile.decodeSize.width, 100)
            compare(tile.decodeSize.height, 100)
            for (const [x, y] of [[0, 0], [99, 0], [0, 99], [99, 99]])
                verify(Qt.colorEqual(shot.pixel(x, y), "lime"), "corner " + x + "," + y + ": " + shot.pixel(x, y))
            for (const [x, y] of [[50, 0], [0, 50], [99, 50], [50, 99]])
                verify(Qt.colorEqual(shot.pixel(x, y), "#1565c0"), "edge " + x + "," + y + ": " + shot.pixel(x, y))
        }

        // The card's picture is opaque now: each part of it shows what the
        // translucent grey over the window's background showed, at rest and
        // while the pointer is over the card (the highlight under it).
        function test_cardLooksAsItsTranslucentPictureDid_data() {
            return [
                { tag: "at rest", hovered: false },
                { tag: "hovered", hovered: true },
            ]
        }
        function test_cardLooksAsItsTranslucentPictureDid(data) {
            const back = surface(AppTheme.background, 260, 300)
            const view = createTemporaryObject(card, back, { x: 20, y: 20 })
            const picture = findChild(view, "libraryCardPicture")
            verify(picture !== null)
            if (data.hovered) {
                mouseMove(view, 96, 100)
                tryVerify(() => view.hovered)
                // The highlight's change runs its course.
                wait(AppTheme.themeAnimation + 100)
            }
            const under = data.hovered ? Qt.tint(AppTheme.background, AppTheme.hoverOverlay) : AppTheme.background
            const expected = Qt.tint(under, LibraryTheme.pictureBackground)
            waitForRendering(back)
            const shot = grabImage(back)
            verify(same(shot.pixel(20 + 30, 20 + 40), expected),
                   "the picture shows " + shot.pixel(20 + 30, 20 + 40) + ", not " + expected)
            verify(same(shot.pixel(20, 20), AppTheme.background), "the top corner is not cut")
        }

        // The title and the subtitle lie inside the card, so that the whole
        // of what it shows takes its hover and its clicks.
        function test_cardsTextLiesInsideTheCard() {
            const back = surface(AppTheme.background, 260, 300)
            const view = createTemporaryObject(card, back, { x: 20, y: 20 })
            const subtitle = findChild(view, "libraryCardSubtitle")
            verify(subtitle !== null && subtitle.visible)
            const bottom = subtitle.mapToItem(view, 0, subtitle.height).y
            verify(bottom <= view.height, "the subtitle ends at " + bottom + ", below the card's " + view.height)
            mouseMove(subtitle, subtitle.width / 2, subtitle.height - 2)
            tryVerify(() => view.hovered, 1000, "the subtitle's lower part is outside the card's hover")
        }

        // A cover's corners: the window's background above, the card's own
        // surface (with its highlight) below; the cover itself decoded at
        // the size it is drawn.
        function test_cardsCoverCornersFollowWhatLiesAroundThem() {
            kit.serveImage("/art/cover=w544-h544", 200)
            const back = surface(AppTheme.background, 260, 300)
            const view = createTemporaryObject(card, back, { x: 20, y: 20, cover: kit.base + "/art/cover=w544-h544" })
            let cover
            tryVerify(() => (cover = findChild(view, "libraryCardCover")) !== null && cover.status === Image.Ready, 5000)
            compare(cover.sourceSize.width, cover.width, "decoded at another size than drawn")
            compare(cover.sourceSize.height, cover.height, "decoded at another size than drawn")
            compare(cover.width % 1, 0, "a picture at a fraction of a pixel")
            compare(cover.height % 1, 0, "a picture at a fraction of a pixel")
            for (const hovered of [false, true]) {
                if (hovered) {
                    mouseMove(view, 96, 100)
                    tryVerify(() => view.hovered)
                    wait(AppTheme.themeAnimation + 100)
                }
                waitForRendering(back)
                const shot = grabImage(back)
                const left = 20
                const top = 20
                const bottom = top + cover.height - 1
                verify(Qt.colorEqual(shot.pixel(left + 96, top + 60), "#1565c0"), "no cover shows")
                verify(same(shot.pixel(left, top), AppTheme.background), "top corner: " + shot.pixel(left, top))
                const below = hovered ? Qt.tint(AppTheme.background, AppTheme.hoverOverlay) : AppTheme.background
                verify(same(shot.pixel(left, bottom), below),
                       (hovered ? "hovered" : "at rest") + " bottom corner: " + shot.pixel(left, bottom))
            }
        }
    }
}
