import QtQuick
import QtTest
import Tunora.App
import Tunora.Views
import Tunora.Testing

// The mosaic of a list of songs: the tiles' rectangles for 0 to 5 songs,
// and a new list of the same first four songs keeping its tiles.
Item {
    id: root
    width: 400
    height: 400

    TestKit { id: kit }
    Component {
        id: mosaic
        PlaylistThumbnail { size: 200 }
    }
    function songs(n) {
        const list = []
        for (let i = 0; i < n; ++i)
            list.push({ videoId: "v" + i, thumbnail: kit.base + "/art/none" + i })
        return list
    }
    function tiles(view) {
        const found = []
        for (let i = 0; i < view.children[0].children.length; ++i) {
            const tile = view.children[0].children[i]
            if (tile.url !== undefined)
                found.push([tile.x, tile.y, tile.width, tile.height])
        }
        return found
    }

    TestCase {
        name: "PlaylistThumbnail"
        when: windowShown

        function test_tiles_data() {
            return [
                { tag: "none", n: 0, rects: [] },
                { tag: "one fills the square", n: 1, rects: [[0, 0, 200, 200]] },
                { tag: "two side by side", n: 2, rects: [[0, 0, 100, 200], [100, 0, 100, 200]] },
                { tag: "three: tall left, two right", n: 3, rects: [[0, 0, 100, 200], [100, 0, 100, 100], [100, 100, 100, 100]] },
                { tag: "four quarters", n: 4, rects: [[0, 0, 100, 100], [100, 0, 100, 100], [0, 100, 100, 100], [100, 100, 100, 100]] },
                { tag: "five shows the first four", n: 5, rects: [[0, 0, 100, 100], [100, 0, 100, 100], [0, 100, 100, 100], [100, 100, 100, 100]] },
            ]
        }
        function test_tiles(data) {
            const view = createTemporaryObject(mosaic, root, { songs: songs(data.n) })
            compare(view.width, 200)
            compare(tiles(view), data.rects)
        }

        function test_same_songs_keep_their_tiles() {
            const view = createTemporaryObject(mosaic, root, { songs: songs(4) })
            const first = view.children[0].children[0]
            view.songs = songs(5)
            compare(view.children[0].children[0], first)
            const other = songs(4)
            other[3].videoId = "changed"
            view.songs = other
            compare(view.shown[3].videoId, "changed")
        }
    }
}
