import QtQuick
import QtTest
import Tunora.App

// The text field keeps its prefix's room at the start: the left in a
// left-to-right layout, the right in a mirrored one.
Item {
    id: root
    width: 400
    height: 200

    Component {
        id: icon
        Item { width: 24; height: 24 }
    }

    AdaptiveTextField {
        id: leftToRight
        width: 300
        prefix: icon
    }

    Item {
        y: 100
        width: 300
        height: 60
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        AdaptiveTextField {
            id: rightToLeft
            width: 300
            prefix: icon
        }
    }

    TestCase {
        name: "TextField"
        when: windowShown

        function test_thePrefixRoomIsAtTheStart() {
            tryVerify(() => leftToRight.startSpace > 0)
            verify(leftToRight.leftPadding > leftToRight.rightPadding,
                   "left to right: " + leftToRight.leftPadding + " / " + leftToRight.rightPadding)
            verify(rightToLeft.rightPadding > rightToLeft.leftPadding,
                   "right to left: " + rightToLeft.leftPadding + " / " + rightToLeft.rightPadding)
        }
    }
}
