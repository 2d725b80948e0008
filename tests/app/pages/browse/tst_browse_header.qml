import QtQuick
import QtTest
import Tunora.App
import Tunora.Testing

// The browse page's header card over a stand-in holder: a row above 600
// wide and a centred column at 600, the artist's circle and the album's
// square, what a header without a picture, without a playlist, of a
// private playlist and of liked music shows, and the buttons' taps.
Item {
    id: root
    width: 800
    height: 700

    TestCase {
        id: testCase
        name: "BrowseHeader"
        when: windowShown

        TestKit { id: kit }

        Component {
            id: standIn
            QtObject {
                property string title: "Loopback Mix"
                property string subtitle: "Playlist • 2024"
                property string secondSubtitle: "5 songs • 20 minutes"
                property string description: "A line long enough to need more than a few lines of the card when it is narrow enough, "
                                             + "and then some more words, and more, and more words again until it wraps at last."
                property bool isArtist: false
                property string imageUrl: ""
                property bool hasPlaylist: true
                property bool showsLibraryToggle: true
                property bool inLibrary: false
                property var taps: []
                function libraryTapped() { taps.push("library"); tapsChanged() }
                function playAll() { taps.push("play"); tapsChanged() }
                function openPlaylistWindow() { taps.push("more"); tapsChanged() }
            }
        }
        Component {
            id: header
            BrowseHeader {}
        }

        function make(width, values) {
            const holder = createTemporaryObject(standIn, root, values === undefined ? {} : values)
            const card = createTemporaryObject(header, root, { holder: holder, width: width })
            verify(card !== null)
            waitForRendering(card)
            return { card: card, holder: holder }
        }
        function child(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = child(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function shown(item, name) {
            const found = child(item, name)
            return found !== null && found.visible
        }

        function test_layoutByWidth_data() {
            return [
                { tag: "600 wide: a column", width: 600, row: false, lines: 2 },
                { tag: "601 wide: a row", width: 601, row: true, lines: 3 },
            ]
        }
        function test_layoutByWidth(data) {
            const made = make(data.width, { imageUrl: "http://127.0.0.1:9/art/a.png" })
            const card = made.card
            // A window resized across 600 and back lays the card out anew.
            card.width = data.row ? 420 : 1000
            waitForRendering(card)
            card.width = data.width
            waitForRendering(card)
            compare(card.isRow, data.row)
            const image = child(card, "browseImage")
            const texts = child(card, "browseTexts")
            const subtitle = child(card, "browseSubtitle")
            const body = child(child(card, "browseDescription"), "expandableBody")
            compare(body.maximumLineCount, data.lines)
            if (data.row) {
                // The texts beside the picture, from its edge, start-aligned.
                compare(texts.mapToItem(card, 0, 0).y, image.mapToItem(card, 0, 0).y)
                verify(texts.mapToItem(card, 0, 0).x >= image.mapToItem(card, image.width, 0).x)
                compare(subtitle.horizontalAlignment, Text.AlignLeft)
            } else {
                // The texts under the picture, centred.
                verify(texts.mapToItem(card, 0, 0).y >= image.mapToItem(card, 0, image.height).y)
                compare(subtitle.horizontalAlignment, Text.AlignHCenter)
                fuzzyCompare(image.mapToItem(card, image.width / 2, 0).x, card.width / 2, 1)
            }
            verify(card.height >= image.height)
            compare(image.width, 250)
            const buttons = child(card, "playAll").parent
            verify(buttons.width >= child(card, "libraryToggle").width + child(card, "playAll").width
                   + child(card, "browseMore").width, "the buttons share one line")
        }

        function test_pictureByKind_data() {
            return [
                { tag: "artist: a circle", isArtist: true, radius: 125 },
                { tag: "album: a rounded square", isArtist: false, radius: 8 },
            ]
        }
        function test_pictureByKind(data) {
            kit.serveImage("/art/cover=w544-h544", 200)
            const card = make(700, { isArtist: data.isArtist, imageUrl: kit.base + "/art/cover=w544-h544" }).card
            const image = child(card, "browseImage")
            // Once the artwork has loaded the picture keeps its size.
            tryVerify(() => kit.requestedPaths().length > 0, 5000, "the artwork was asked for")
            wait(200)
            compare(image.width, 250)
            compare(image.height, 250)
            compare(image.radius, data.radius)
        }

        function test_whatTheHeaderOffers_data() {
            return [
                { tag: "a playlist", values: {}, buttons: true, toggle: true },
                { tag: "no thumbnails", values: { imageUrl: "" }, buttons: true, toggle: true, noImage: true },
                { tag: "no playlistId", values: { hasPlaylist: false, showsLibraryToggle: false }, buttons: false, toggle: false },
                { tag: "PRIVATE", values: { showsLibraryToggle: false }, buttons: true, toggle: false },
                { tag: "LM", values: { showsLibraryToggle: false }, buttons: true, toggle: false },
            ]
        }
        function test_whatTheHeaderOffers(data) {
            const card = make(420, data.values).card
            compare(shown(card, "playAll"), data.buttons)
            compare(shown(card, "browseMore"), data.buttons)
            compare(shown(card, "libraryToggle"), data.toggle)
            compare(shown(card, "browseImage"), false)
            if (data.noImage) {
                // Without a picture the texts start at the top.
                compare(child(card, "browseTexts").mapToItem(card, 0, 0).y, child(card, "browseImage").mapToItem(card, 0, 0).y)
            }
        }

        function test_buttonsTellTheHolder() {
            const made = make(700)
            mouseClick(child(made.card, "libraryToggle"))
            mouseClick(child(made.card, "playAll"))
            mouseClick(child(made.card, "browseMore"))
            compare(made.holder.taps, ["library", "play", "more"])
        }

        function test_theToggleFollowsTheLibrary() {
            const made = make(700)
            const toggle = child(made.card, "libraryToggle")
            compare(toggle.iconName, "library_add")
            made.holder.inLibrary = true
            compare(toggle.iconName, "library_add_check")
        }

        function test_markupShowsAsWritten() {
            const card = make(700, { subtitle: "<b>bold</b>", description: "<img src=\"http://8.8.8.8/x.png\">" }).card
            compare(child(card, "browseSubtitle").textFormat, Text.PlainText)
            compare(child(card, "browseSubtitle").text, "<b>bold</b>")
            compare(child(child(card, "browseDescription"), "expandableBody").textFormat, Text.PlainText)
        }

        function test_showMoreOpensAndShowLessCloses() {
            const card = make(420).card
            const description = child(card, "browseDescription")
            const body = child(description, "expandableBody")
            const link = child(description, "expandableLink")
            verify(body.truncated)
            compare(link.text, "Show More")
            mouseClick(link)
            verify(!body.truncated)
            compare(link.text, "Show Less")
            mouseClick(link)
            verify(body.truncated)
        }
    }
}
