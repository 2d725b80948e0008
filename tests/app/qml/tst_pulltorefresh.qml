import QtQuick
import QtTest
import Tunora.App

// Pull to refresh over a list and over a view shorter than itself: a mouse
// drag past the threshold asks once and a short one not at all; a drag
// while refreshing asks nothing; the wheel turned upwards at the top asks
// once a pull of four notches, begun at rest, is held to its end, never
// for a notch or two, a pull given up or turns that scrolled up to the top;
// below the top it scrolls the list instead.
Item {
    id: root
    width: 300
    height: 400

    property int asked: 0
    property bool busy: false

    PullToRefresh {
        id: pull
        anchors.fill: parent
        flickable: list
        refreshing: root.busy
        onRefresh: root.asked++

        ListView {
            id: list
            anchors.fill: parent
            model: 40
            delegate: Rectangle {
                width: ListView.view.width
                height: 50
                color: index % 2 ? "lightgrey" : "white"
            }
        }
    }

    PullToRefresh {
        id: shortPull
        x: 0; y: 0; width: 1; height: 1
        visible: false
        flickable: shortView
        onRefresh: root.asked += 10
        Flickable {
            id: shortView
            anchors.fill: parent
            flickableDirection: Flickable.VerticalFlick
            contentHeight: height
        }
    }

    TestCase {
        name: "PullToRefresh"
        when: windowShown

        function init() {
            root.asked = 0
            root.busy = false
            list.positionViewAtBeginning()
            shortPull.visible = false
        }

        function drag(item, dy) {
            const x = item.width / 2
            mousePress(item, x, 20)
            const steps = 12
            for (let i = 1; i <= steps; ++i)
                mouseMove(item, x, 20 + dy * i / steps, 10)
            mouseRelease(item, x, 20 + dy, Qt.LeftButton, Qt.NoModifier, 10)
        }

        function test_drags_data() {
            return [
                { tag: "past the threshold asks", dy: 160, asks: 1 },
                { tag: "a short pull does not", dy: 40, asks: 0 },
                { tag: "a drag upwards does not", dy: -160, asks: 0 },
            ]
        }
        function test_drags(data) {
            drag(list, data.dy)
            wait(50)
            compare(root.asked, data.asks)
        }

        function test_nothingIsAskedWhileRefreshing() {
            root.busy = true
            drag(list, 160)
            wait(50)
            compare(root.asked, 0)
            verify(findChild(pull, "pullRing").visible)
        }

        function test_theContentStaysPutWhilePulled() {
            const x = list.width / 2
            mousePress(list, x, 20)
            for (let i = 1; i <= 12; ++i)
                mouseMove(list, x, 20 + 10 * i, 10)
            compare(list.contentY, list.originY)
            verify(findChild(pull, "pullIndicator").visible)
            mouseRelease(list, x, 140)
        }

        function test_aViewShorterThanItselfCanBePulled() {
            shortPull.visible = true
            shortPull.width = root.width
            shortPull.height = root.height
            drag(shortView, 160)
            wait(50)
            compare(root.asked, 10)
            shortPull.width = 1
            shortPull.height = 1
        }

        // Each wheel case begins at rest: a gesture of its own.
        function rest() { wait(pull.wheelSettle + 100) }

        function test_wheelAtTheTop_data() {
            return [
                { tag: "a notch asks nothing", notches: 1, asks: 0 },
                { tag: "two notches ask nothing", notches: 2, asks: 0 },
                { tag: "four notches held ask once", notches: 4, asks: 1 },
                { tag: "ten notches ask once", notches: 10, asks: 1 },
            ]
        }
        function test_wheelAtTheTop(data) {
            rest()
            for (let i = 0; i < data.notches; ++i)
                mouseWheel(list, 50, 50, 0, 120)
            // Nothing until the pull ends, held.
            compare(root.asked, 0)
            rest()
            compare(root.asked, data.asks)
            compare(list.contentY, list.originY)
        }

        function test_aWheelPullGivenUpAsksNothing() {
            rest()
            for (let i = 0; i < 5; ++i)
                mouseWheel(list, 50, 50, 0, 120)
            mouseWheel(list, 50, 50, 0, -120)
            rest()
            compare(root.asked, 0)
        }

        function test_aTurnThatScrollsUpToTheTopPullsNothing() {
            list.positionViewAtIndex(2, ListView.Beginning)
            verify(!list.atYBeginning)
            rest()
            for (let i = 0; i < 12; ++i) {
                mouseWheel(list, 50, 50, 0, 120)
                wait(30)
            }
            tryVerify(() => list.atYBeginning)
            rest()
            compare(root.asked, 0)
        }

        function test_wheelBelowTheTopScrollsTheList() {
            rest()
            // Turns downwards reach the list.
            const before = list.contentY
            mouseWheel(list, 50, 50, 0, -240)
            tryVerify(() => list.contentY > before)
            // Upwards away from the top scroll it back, asking nothing.
            mouseWheel(list, 50, 50, 0, 120)
            rest()
            compare(root.asked, 0)
        }
    }
}
