import QtQuick
import QtTest
import Tunora.App

// The settings rows: a group's rows round only its outer corners (drawn as
// a shape, with and without shader effects); a tap, a click on the switch
// or the keyboard's Select keys run the row's action; a switch row asks for
// the other value and keeps showing the one it is given.
Item {
    id: root
    width: 400
    height: 400

    property var asked: []
    property int taps: 0

    // A red back behind the rows shows where a corner is cut.
    Rectangle {
        id: back
        width: 300
        height: group.height
        color: "red"
        Column {
            id: group
            width: parent.width
            SettingTile { id: firstRow; width: parent.width; title: "First"; icon: AdaptiveIcons.play; first: true; onTapped: root.taps++ }
            SettingTile { id: middleRow; width: parent.width; title: "Middle"; icon: AdaptiveIcons.play }
            SettingSwitchTile {
                id: switchRow
                width: parent.width
                title: "Last"
                icon: AdaptiveIcons.play
                last: true
                value: true
                onChangeRequested: value => root.asked.push(value)
            }
        }
    }

    TestCase {
        name: "SettingRows"
        when: windowShown

        function init() {
            root.asked = []
            root.taps = 0
            switchRow.value = true
        }

        function test_corners_data() {
            return [
                { tag: "first row", row: "first", topRadius: 20, bottomRadius: 4 },
                { tag: "inner row", row: "middle", topRadius: 4, bottomRadius: 4 },
                { tag: "last row", row: "last", topRadius: 4, bottomRadius: 20 },
            ]
        }
        function test_corners(data) {
            const row = data.row === "first" ? firstRow : data.row === "middle" ? middleRow : switchRow
            compare(row.topRadius, data.topRadius)
            compare(row.bottomRadius, data.bottomRadius)
            const picture = grabImage(back)
            const top = row.y
            const bottom = row.y + row.height - row.spacing - 1
            // A radius of 20 leaves the very corner pixel and the one 3 in
            // unfilled; one of 4 only the corner pixel.
            verify(!Qt.colorEqual(picture.pixel(150, top + 1), "red"), "the row is filled")
            compare(Qt.colorEqual(picture.pixel(3, top + 3), "red"), data.topRadius === 20, "top corner")
            compare(Qt.colorEqual(picture.pixel(296, bottom - 3), "red"), data.bottomRadius === 20, "bottom corner")
        }

        function test_tap() {
            mouseClick(firstRow, firstRow.width / 2, firstRow.height / 2)
            compare(root.taps, 1)
            firstRow.forceActiveFocus(Qt.TabFocusReason)
            verify(Keyboard.activate(firstRow), "the Select keys act on the row")
            compare(root.taps, 2)
        }

        function test_switch_data() {
            return [
                { tag: "click on the switch", how: "switch" },
                { tag: "click on the row", how: "row" },
                { tag: "Select key", how: "key" },
            ]
        }
        function test_switch(data) {
            const indicator = findChild(switchRow, "settingSwitch")
            verify(indicator.checked)
            if (data.how === "switch")
                mouseClick(indicator)
            else if (data.how === "row")
                mouseClick(switchRow, 60, 20)
            else
                Keyboard.activate(switchRow)
            compare(root.asked, [false])
            // Nothing stored yet: it still shows the value it was given.
            verify(indicator.checked)
            switchRow.value = false
            verify(!indicator.checked)
            mouseClick(indicator)
            compare(root.asked, [false, true])
        }

        function test_focusRingFollowsTheCorners() {
            const ring = findChild(firstRow, "focusRing")
            verify(!ring.visible)
            firstRow.forceActiveFocus(Qt.TabFocusReason)
            verify(ring.visible)
            compare(ring.topRadius, 20)
            compare(ring.bottomRadius, 4)
        }
    }
}
