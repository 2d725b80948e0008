import QtQuick
import QtTest
import Tunora.App

// A lost song's row: its refresh button takes a click on it (the row's own
// tap does not fire), and a click elsewhere on the row is the row's tap.
Item {
    id: root
    width: 600
    height: 200

    TestCase {
        name: "DownloadedSongTile"
        when: windowShown

        Component {
            id: lostTile
            DownloadedSongTile {
                width: 600
                title: "Lost"
                status: "DELETED"
            }
        }
        SignalSpy { id: redownloads; signalName: "redownloadRequested" }
        SignalSpy { id: taps; signalName: "tapped" }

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

        function test_theRefreshButtonTakesItsClick() {
            const tile = createTemporaryObject(lostTile, root)
            verify(tile !== null)
            redownloads.target = tile
            taps.target = tile
            redownloads.clear()
            taps.clear()
            waitForRendering(tile)
            const button = child(tile, "redownloadButton")
            verify(button !== null && button.visible)
            mouseClick(button)
            compare(redownloads.count, 1)
            compare(taps.count, 0)
            mouseClick(tile, 20, tile.height / 2)
            compare(taps.count, 1)
            compare(redownloads.count, 1)
        }
    }
}
