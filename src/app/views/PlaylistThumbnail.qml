import QtQuick
import Qt5Compat.GraphicalEffects

// The artwork of a list of songs: a square of `size` holding up to four
// song pictures without gaps, in a staggered grid of one column (one song)
// or two: one song fills the square, two stand side by side at full height,
// three give a tall tile on the left and two quarters on the right, four
// give four quarters. `songs` holds each song as {"videoId", "thumbnail"}
// (its first thumbnail's address); the tiles are rebuilt only when the
// video ids of the first four change, so a new list of the same songs keeps
// the pictures on screen.
Item {
    id: root
    property var songs: []
    property real size: 200
    property real radius: 0
    // The songs shown, at most four.
    property var shown: []

    width: size
    height: size

    function idsOf(list) {
        const ids = []
        for (let i = 0; i < Math.min(4, list ? list.length : 0); ++i)
            ids.push(String(list[i].videoId))
        return ids.join("\u001f")
    }
    onSongsChanged: {
        if (idsOf(songs) !== idsOf(shown))
            shown = songs ? songs.slice(0, 4) : []
    }
    Component.onCompleted: shown = songs ? songs.slice(0, 4) : []

    // Each tile's rectangle as a fraction of the square: the column that
    // ends highest takes the next tile, the first column on a tie.
    function tileRect(i, n) {
        const columns = n <= 1 ? 1 : 2
        const bottoms = columns === 1 ? [0] : [0, 0]
        let rect = null
        for (let k = 0; k <= i; ++k) {
            const column = columns === 1 || bottoms[0] <= bottoms[1] ? 0 : 1
            const h = n <= 2 || (n === 3 && k === 0) ? 1 : 0.5
            rect = { x: column / columns, y: bottoms[column], w: 1 / columns, h: h }
            bottoms[column] += h
        }
        return rect
    }

    // Clipped to the rounded square where shaders run; on the software
    // scene graph a mosaic of several tiles keeps square corners.
    Item {
        id: tiles
        anchors.fill: parent
        Repeater {
            model: root.shown
            delegate: SongThumbnail {
                id: tile
                required property var modelData
                required property int index
                readonly property var rect: root.tileRect(index, root.shown.length)
                x: rect.x * root.size
                y: rect.y * root.size
                width: rect.w * root.size
                height: rect.h * root.size
                url: modelData.thumbnail
                songKey: modelData.videoId
                requestWidth: width
                dp: 1
                radius: root.shown.length === 1 ? root.radius : 0
            }
        }
        layer.enabled: root.radius > 0 && root.shown.length > 1 && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: tiles.width; height: tiles.height; radius: root.radius }
        }
    }
}
