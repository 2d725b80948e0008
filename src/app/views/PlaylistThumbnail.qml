import QtQuick
import Qt5Compat.GraphicalEffects
import Tunora.Views

// The artwork of a list of songs: a square mosaic of the covers of its first
// four songs (one fills it; two side by side; three a tall tile on the left
// and two quarters on the right; four quarters). The songs shown change only
// when the video ids of the first four do, so a new list with the same
// first four keeps its images on screen.
Item {
    id: root
    // The songs' list Value.
    property var songs
    property real size: 200
    property real radius: 0
    // Each tile's address: false, the song's chain for the tile's width (at
    // ratio 1); true, the playlist header's single 225-pixel address.
    property bool headerImages: false
    // On the software scene graph the outer corners are painted over in
    // this colour (the surface the mosaic lies on).
    property color cornerColor: AppTheme.background

    // The songs shown, [{key, url}], replaced only when the ids change.
    property var shown: []
    readonly property var tiles: LibraryRules.mosaicTiles(shown.length, size)
    readonly property bool painted: radius > 0 && GraphicsInfo.api === GraphicsInfo.Software

    // Handlers rather than functions, which would cost each mosaic (a card
    // of the library's grid) script objects of its own as it is made.
    onSongsChanged: {
        const next = LibraryRules.mosaicSongs(songs)
        let same = next.length === shown.length
        for (let i = 0; same && i < next.length; ++i)
            same = next[i].key === shown[i].key
        if (!same)
            shown = next
    }
    Component.onCompleted: shown = LibraryRules.mosaicSongs(songs)

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Item {
        id: grid
        anchors.fill: parent
        layer.enabled: root.radius > 0 && !root.painted
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: grid.width; height: grid.height; radius: root.radius }
        }
        Repeater {
            model: root.shown.length
            delegate: SongThumbnail {
                objectName: "mosaicTile"
                required property int index
                readonly property var song: root.shown[index]
                readonly property rect tile: index < root.tiles.length ? root.tiles[index] : Qt.rect(0, 0, 0, 0)
                x: tile.x
                y: tile.y
                width: tile.width
                height: tile.height
                url: song.url
                songKey: song.key
                requestWidth: tile.width
                // Decoded at the tile's size: drawn as it is, not resampled
                // each frame.
                decodeSize: Qt.size(tile.width, tile.height)
                dp: 1
                chain: {
                    if (url.length === 0)
                        return []
                    if (root.headerImages) {
                        const address = LibraryRules.headerImage(url)
                        return address.length > 0 ? [address] : []
                    }
                    return ViewRules.thumbnailChain(url, dp, requestWidth)
                }
            }
        }
    }

    // The outer corners where no mask runs.
    CornerMask {
        objectName: "mosaicCorners"
        anchors.fill: parent
        visible: root.painted && root.shown.length > 0
        radius: Math.min(root.radius, width / 2, height / 2)
        color: root.cornerColor
    }
}
