import QtQuick
import QtTest
import Tunora.App
import Tunora.Views
import Tunora.Testing

// The library's shared views: the library tile's image and subtitle rules
// and its tap (the whole list from the row), the mosaic's rectangles for 0
// to 5 songs, and the playlist header at 600 and 601 wide, empty, with
// songs that are not a list, and its "Play All".
Item {
    id: root
    width: 800
    height: 700

    TestKit { id: kit }

    Component {
        id: tileList
        ListView {
            id: list
            property var songs
            width: 400
            height: 400
            model: songs
            delegate: LibraryTile {
                width: ListView.view.width
                listModel: list.songs
            }
        }
    }
    Component {
        id: mosaic
        PlaylistThumbnail { size: 225 }
    }
    Component {
        id: header
        MyPlayistHeader {}
    }

    // The first item under `item` (itself included) for which `accept` holds.
    function find(item, accept) {
        if (accept(item))
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], accept)
            if (found)
                return found
        }
        return null
    }
    function tilesOf(view) {
        const tiles = []
        const collect = item => {
            if (item.objectName === "mosaicTile")
                tiles.push(item)
            for (let i = 0; i < item.children.length; ++i)
                collect(item.children[i])
        }
        collect(view)
        return tiles.map(t => [t.x, t.y, t.width, t.height])
    }
    function songs(n) {
        const list = []
        for (let i = 0; i < n; ++i)
            list.push({ videoId: "v" + i, title: "S" + i, thumbnails: [{ url: kit.base + "/art/m" + i + "=w60-h60", width: 60 }] })
        return kit.value(JSON.stringify(list))
    }

    TestCase {
        name: "LibraryViews"
        when: windowShown

        function test_tile_data() {
            return [
                { tag: "no aspect ratio: 50 by 50", song: { videoId: "a", title: "A", thumbnails: [{ url: "@/a", width: 60 }] },
                  height: 50, url: "@/a", subtitle: "" },
                { tag: "16/9: 28.125 high", song: { videoId: "a", title: "A", aspectRatio: 16 / 9, thumbnails: [{ url: "@/a", width: 120 }] },
                  height: 28.125, url: "@/a", subtitle: "" },
                { tag: "narrower than 50 skipped", song: { videoId: "a", title: "A", thumbnails: [{ url: "@/s", width: 40 }, { url: "@/m", width: 60 }, { url: "@/l", width: 500 }] },
                  height: 50, url: "@/m", subtitle: "" },
                { tag: "artists joined over the album", song: { videoId: "a", title: "A", artists: [{ name: "X" }, { name: "Y" }], album: { name: "Al" } },
                  height: 50, url: "", subtitle: "X \u00b7 Y" },
                { tag: "album without artists", song: { videoId: "a", title: "A", artists: [], album: { name: "Al" } },
                  height: 50, url: "", subtitle: "Al" },
                { tag: "subtitle wins", song: { videoId: "a", title: "A", subtitle: "Sub", artists: [{ name: "X" }], album: { name: "Al" } },
                  height: 50, url: "", subtitle: "Sub" },
            ]
        }
        function test_tile(data) {
            const model = kit.storedSongs(JSON.stringify([data.song]).replace(/@\//g, kit.base + "/"), true)
            const list = createTemporaryObject(tileList, root, { songs: model })
            tryCompare(list, "count", 1)
            const tile = list.itemAtIndex(0)
            const image = root.find(tile, item => item.chain !== undefined && item.requestWidth !== undefined)
            verify(image)
            compare(image.width, 50)
            fuzzyCompare(image.height, data.height, 0.01)
            compare(image.url, data.url.replace("@/", kit.base + "/"))
            const subtitle = root.find(tile, item => item.elide !== undefined && item.elide !== Text.ElideNone
                                                     && String(item.color) === String(ViewTheme.subtitleGrey))
            compare(subtitle.text, data.subtitle)
            compare(subtitle.visible, data.subtitle.length > 0)
        }

        function test_aTapPlaysTheListFromTheRow() {
            const model = kit.storedSongs(JSON.stringify([{ videoId: "a", title: "A" }, { videoId: "b", title: "B" }, { videoId: "c", title: "C" }]), true)
            const list = createTemporaryObject(tileList, root, { songs: model })
            tryCompare(list, "count", 3)
            const before = kit.playedAll().length
            mouseClick(list.itemAtIndex(2))
            compare(kit.playedAll().slice(before), ["A,B,C@2"])
        }

        function test_mosaic_data() {
            const h = 112.5
            return [
                { tag: "0 songs", n: 0, tiles: [] },
                { tag: "1 song", n: 1, tiles: [[0, 0, 225, 225]] },
                { tag: "2 songs", n: 2, tiles: [[0, 0, h, 225], [h, 0, h, 225]] },
                { tag: "3 songs", n: 3, tiles: [[0, 0, h, 225], [h, 0, h, h], [h, h, h, h]] },
                { tag: "4 songs", n: 4, tiles: [[0, 0, h, h], [h, 0, h, h], [0, h, h, h], [h, h, h, h]] },
                { tag: "5 songs", n: 5, tiles: [[0, 0, h, h], [h, 0, h, h], [0, h, h, h], [h, h, h, h]] },
            ]
        }
        function test_mosaic(data) {
            const view = createTemporaryObject(mosaic, root, { songs: root.songs(data.n) })
            compare(root.tilesOf(view), data.tiles)
            compare(view.width, 225)
        }

        function test_aNewListWithTheSameFirstFourKeepsItsTiles() {
            const view = createTemporaryObject(mosaic, root, { songs: root.songs(5) })
            const shown = view.shown
            view.songs = root.songs(6)
            verify(view.shown === shown)
            view.songs = root.songs(3)
            verify(view.shown !== shown)
            compare(view.shown.length, 3)
        }

        function test_headerMosaicAddress() {
            compare(LibraryRules.headerImage("https://i/a=w540-h225-l90"), "https://i/a=w225-h225-l90")
            compare(LibraryRules.headerImage("https://i/a=w60-h60"), "https://i/a=w225-h225")
            compare(LibraryRules.headerImage("file:///etc/passwd"), "")
        }

        function test_header_data() {
            return [
                { tag: "601 wide: side by side", width: 601, row: true },
                { tag: "600 wide: stacked and centred", width: 600, row: false },
            ]
        }
        function test_header(data) {
            const view = createTemporaryObject(header, root, { width: data.width, playlist: kit.value(JSON.stringify({ songs: [{ videoId: "a", title: "A" }, { videoId: "b", title: "B" }, { videoId: "c", title: "C" }] })) })
            compare(view.isRow, data.row)
            const image = findChild(view, "playlistMosaic")
            const count = findChild(view, "playlistCount")
            const button = findChild(view, "playAllButton")
            compare(count.text, "3 Songs")
            verify(button.visible)
            const imageBox = image.mapToItem(view, 0, 0, image.width, image.height)
            const countBox = count.mapToItem(view, 0, 0, count.width, count.height)
            const buttonBox = button.mapToItem(view, 0, 0, button.width, button.height)
            compare(image.width, 225)
            if (data.row) {
                verify(countBox.x >= imageBox.x + imageBox.width)
                verify(countBox.y < imageBox.y + imageBox.height)
                compare(count.horizontalAlignment, Text.AlignLeft)
                verify(Math.abs(buttonBox.x - countBox.x) < 1)
            } else {
                verify(countBox.y >= imageBox.y + imageBox.height)
                compare(count.horizontalAlignment, Text.AlignHCenter)
                fuzzyCompare(imageBox.x + imageBox.width / 2, view.width / 2, 2)
                // The column keeps 8 of space on its leading side.
                fuzzyCompare(buttonBox.x + buttonBox.width / 2, view.width / 2 + 4, 2)
            }
            const before = kit.playedAll().length
            mouseClick(button)
            compare(kit.playedAll().slice(before), ["A,B,C@0"])
        }

        function test_emptyHeader_data() {
            return [
                { tag: "no songs", playlist: { songs: [] } },
                { tag: "songs not a list", playlist: { songs: "three" } },
                { tag: "songs missing", playlist: { title: "T" } },
            ]
        }
        function test_emptyHeader(data) {
            const view = createTemporaryObject(header, root, { width: 500, playlist: kit.value(JSON.stringify(data.playlist)) })
            const placeholder = findChild(view, "playlistPlaceholder")
            verify(placeholder.visible)
            compare(placeholder.width, 200)
            compare(placeholder.height, 200)
            compare(findChild(view, "playlistCount").text, "No Songs")
            verify(!findChild(view, "playAllButton").visible)
        }
    }
}
