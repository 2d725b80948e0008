import QtQuick
import QtTest
import Tunora.App

// The swipe row in a list, driven by the mouse: a drag past half the action
// opens it and a short one springs back; the action hands on the key held
// when the swipe opened, even after the list gave the row another; a tap on
// the open row closes it without reaching the content; Delete asks at once;
// mirrored, the action sits on the left and the drag goes the other way.
Item {
    id: root
    width: 400
    height: 400

    property var asked: []
    property int contentTaps: 0

    ListView {
        id: list
        anchors.fill: parent
        model: ListModel {
            ListElement { song: "a" }
            ListElement { song: "b" }
            ListElement { song: "c" }
        }
        delegate: SwipeRow {
            width: ListView.view.width
            key: model.song
            onRemoveRequested: key => root.asked.push(key)
            Rectangle {
                width: parent.width
                implicitHeight: 60
                color: "lightgrey"
                focus: true
                activeFocusOnTab: true
                MouseArea { anchors.fill: parent; onClicked: root.contentTaps++ }
            }
        }
    }

    TestCase {
        name: "SwipeRow"
        when: windowShown

        function init() {
            root.asked = []
            root.contentTaps = 0
            list.LayoutMirroring.enabled = false
            list.LayoutMirroring.childrenInherit = true
            for (let i = 0; i < list.count; ++i) {
                const r = list.itemAtIndex(i)
                r.offset = 0
            }
            list.model.setProperty(0, "song", "a")
        }

        function drag(item, dx) {
            const y = item.height / 2
            const x0 = dx < 0 ? item.width - 20 : 20
            mousePress(item, x0, y)
            const steps = 10
            for (let i = 1; i <= steps; ++i)
                mouseMove(item, x0 + dx * i / steps, y)
            mouseRelease(item, x0 + dx, y)
        }

        function test_drags_data() {
            return [
                { tag: "past half opens", dx: -60, open: true },
                { tag: "short springs back", dx: -25, open: false },
                { tag: "the wrong way stays shut", dx: 80, open: false },
            ]
        }
        function test_drags(data) {
            const row = list.itemAtIndex(1)
            drag(row, data.dx)
            tryCompare(row, "offset", data.open ? row.actionWidth : 0)
            compare(root.contentTaps, 0)
        }

        function test_actionHandsOnTheKeyHeldWhenTheSwipeOpened() {
            const row = list.itemAtIndex(0)
            drag(row, -70)
            tryCompare(row, "offset", row.actionWidth)
            // The list re-sorts while the row is open: another song lands here.
            list.model.setProperty(0, "song", "z")
            compare(row.key, "z")
            const action = findChild(row, "swipeAction")
            mouseClick(action)
            compare(root.asked, ["a"])
            tryCompare(row, "offset", 0)
        }

        function test_aTapOnTheOpenRowClosesIt() {
            const row = list.itemAtIndex(2)
            drag(row, -70)
            tryCompare(row, "offset", row.actionWidth)
            mouseClick(row, 40, row.height / 2)
            tryCompare(row, "offset", 0)
            compare(root.contentTaps, 0)
            compare(root.asked, [])
            mouseClick(row, 40, row.height / 2)
            compare(root.contentTaps, 1)
        }

        function test_deleteAsksForTheFocusedRow() {
            const row = list.itemAtIndex(1)
            row.children[1].children[0].forceActiveFocus()
            keyClick(Qt.Key_Delete)
            compare(root.asked, ["b"])
        }

        function test_mirroredTheActionIsOnTheLeft() {
            list.LayoutMirroring.enabled = true
            const row = list.itemAtIndex(1)
            drag(row, 60)
            tryCompare(row, "offset", row.actionWidth)
            const action = findChild(row, "swipeAction")
            verify(action.mapToItem(row, 0, 0).x < row.width / 2)
            mouseClick(action)
            compare(root.asked, ["b"])
        }
    }
}
