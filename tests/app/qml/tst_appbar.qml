import QtQuick
import QtTest
import Tunora.App

// The app bar's title takes the room the back button leaves, left to right
// and mirrored alike; mirrored, a title sized from its own place would never
// settle (a polish loop).
Item {
    id: root
    width: 600
    height: 200

    Component {
        id: bar
        AdaptiveAppBar {
            width: 600
            canGoBack: true
            titleItem: Component { Text { objectName: "barTitle"; text: "Favourites" } }
        }
    }

    TestCase {
        name: "AppBar"
        when: windowShown

        function test_titleRoom_data() {
            return [
                { tag: "left to right", mirrored: false },
                { tag: "mirrored", mirrored: true },
            ]
        }
        function test_titleRoom(data) {
            failOnWarning(/polish\(\) loop/)
            root.LayoutMirroring.enabled = data.mirrored
            root.LayoutMirroring.childrenInherit = true
            const view = createTemporaryObject(bar, root)
            const title = findChild(view, "barTitle")
            wait(50)
            const back = findChild(view, "backButton")
            verify(back.visible)
            compare(title.width, view.width - 4 - back.width - 8)
            root.LayoutMirroring.enabled = false
        }
    }
}
