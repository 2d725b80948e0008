import QtQuick
import QtTest
import Tunora.App

// The drop-down's value and its arrow never overlap, left to right or
// mirrored: the arrow's room is on the arrow's side.
Item {
    id: root
    width: 400
    height: 200

    AdaptiveDropdown {
        id: dropdown
        width: 180
        model: ["India", "A country with a very long name indeed"]
        value: 0
    }

    TestCase {
        name: "Dropdown"
        when: windowShown

        function test_valueAndArrowApart_data() {
            return [{ tag: "left to right", mirrored: false }, { tag: "mirrored", mirrored: true }]
        }
        function test_valueAndArrowApart(data) {
            dropdown.LayoutMirroring.enabled = data.mirrored
            waitForRendering(dropdown)
            const text = dropdown.contentItem
            const arrow = dropdown.indicator
            const textLeft = text.x
            const textRight = text.x + text.width
            const arrowLeft = arrow.x
            const arrowRight = arrow.x + arrow.width
            verify(textRight <= arrowLeft || arrowRight <= textLeft,
                   "text " + textLeft + "-" + textRight + " arrow " + arrowLeft + "-" + arrowRight)
            compare(arrowLeft < dropdown.width / 2, data.mirrored)
        }
    }
}
