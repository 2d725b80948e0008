import QtQuick
import QtTest
import Tunora.App
import Tunora.Testing

// The anchored options popup: its placement table, a tiny program window,
// and the rows a song offers.
Item {
    id: root
    width: 1000
    height: 800

    TestKit { id: kit }
    Item { id: frame }
    Component {
        id: popup
        OptionsPopup { parent: frame }
    }

    TestCase {
        name: "OptionsPopup"
        when: windowShown

        readonly property string song: '{"videoId":"v1","title":"Morning Light","artists":[{"name":"A"}],"album":{"name":"B","endpoint":{"browseId":"MPRE1"}}}'

        function open(width, height, anchor, size, json) {
            frame.width = width
            frame.height = height
            const view = createTemporaryObject(popup, root, {
                song: kit.value(json || song), anchorPosition: anchor, anchorSize: size })
            view.open()
            tryVerify(() => view.opened)
            return view
        }

        function test_placement_data() {
            return [
                { tag: "under the button", w: 1000, h: 800, x: 900, y: 60, aw: 40, ah: 40, top: 108, right: 60 },
                { tag: "at least 16 from the right", w: 1000, h: 800, x: 950, y: 60, aw: 40, ah: 40, top: 108, right: 16 },
                { tag: "at most W - 216 from the right", w: 1000, h: 800, x: 110, y: 60, aw: 40, ah: 40, top: 108, right: 784 },
                { tag: "no position", w: 1000, h: 800, x: 0, y: 0, aw: 40, ah: 40, top: 60, right: 16 },
                { tag: "no size", w: 1000, h: 800, x: 900, y: 60, aw: 0, ah: 0, top: 60, right: 16 },
                { tag: "kept above the bottom", w: 1000, h: 500, x: 900, y: 360, aw: 40, ah: 40, top: 200, right: 60 },
                { tag: "tiny window", w: 220, h: 200, x: 150, y: 60, aw: 40, ah: 40, top: 0, right: 10 },
            ]
        }
        function test_placement(data) {
            const view = open(data.w, data.h, Qt.point(data.x, data.y), Qt.size(data.aw, data.ah))
            compare(view.y, data.top)
            compare(data.w - view.x - view.width, data.right)
            compare(view.width, 200)
        }

        function test_rows_data() {
            return [
                { tag: "every row", json: "", rows: ["popupDownload", "popupAddToPlaylist", "popupArtists", "popupAlbum", "popupShare"] },
                { tag: "downloaded", json: '{"videoId":"v1","status":"DOWNLOADED","artists":[]}', rows: ["popupAddToPlaylist", "popupArtists", "popupShare"] },
                { tag: "no album, no artists", json: '{"videoId":"v1"}', rows: ["popupDownload", "popupAddToPlaylist", "popupShare"] },
            ]
        }
        function test_rows(data) {
            const view = open(1000, 800, Qt.point(900, 60), Qt.size(40, 40), data.json)
            const all = ["popupDownload", "popupAddToPlaylist", "popupArtists", "popupAlbum", "popupShare"]
            const shown = all.filter(name => findChild(view.contentItem, name).visible)
            compare(shown, data.rows)
        }

        function test_shareHandsOverTheSongsLink() {
            const view = open(1000, 800, Qt.point(900, 60), Qt.size(40, 40))
            mouseClick(findChild(view.contentItem, "popupShare"))
            tryVerify(() => !view.visible)
            compare(kit.shared(), [kit.musicOrigin() + "/watch?v=v1"])
        }

        function test_shareFollowsTheLanguage() {
            kit.setLanguage("it")
            try {
                const view = open(1000, 800, Qt.point(900, 60), Qt.size(40, 40))
                compare(findChild(view.contentItem, "popupShare").label, "Condividi")
            } finally {
                kit.setLanguage("en")
            }
        }

        function test_downloadClosesThenTellsAndDownloads() {
            const view = open(1000, 800, Qt.point(900, 60), Qt.size(40, 40))
            mouseClick(findChild(view.contentItem, "popupDownload"))
            tryVerify(() => !view.visible)
            compare(kit.messages(), ["Download started..."])
        }
    }
}
