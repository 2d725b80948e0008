import QtQuick
import QtTest
import Tunora.App

// The app bar with its back button, right to left: the title takes the room
// the button leaves and the layout settles (a width made of the title's own
// x never did, and the window spun in a polish loop).
Item {
    id: root
    width: 600
    height: 100
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    AdaptiveAppBar {
        id: bar
        width: parent.width
        title: "Privacy"
        canGoBack: true
    }

    TestCase {
        name: "AppBarMirrored"
        when: windowShown

        function test_settles() {
            failOnWarning(/polish/)
            const back = findChild(bar, "backButton")
            verify(back && back.visible)
            wait(100)
            const title = back.parent.children[1]
            compare(title.width, bar.width - 4 - back.width - 8)
            verify(title.x + title.width <= back.x, "the title lies before the button, right to left")
            bar.canGoBack = false
            wait(50)
            compare(title.width, bar.width - 4)
        }
    }
}
