import QtQuick
import QtTest
import Tunora.App

// The drop-down's value and its arrow never overlap, left to right or
// mirrored: the arrow's room is on the arrow's side. Its open list stays
// inside the window, also for a narrow control at the window's edge.
Item {
    id: root
    width: 400
    height: 300

    AdaptiveDropdown {
        id: dropdown
        width: 180
        model: ["India", "A country with a very long name indeed"]
        value: 0
    }

    AdaptiveDropdown {
        id: atTheEdge
        x: root.width - width
        y: 100
        width: 90
        model: ["HIGH", "LOW"]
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

        function test_openListInsideTheWindow_data() {
            return [{ tag: "left to right", mirrored: false }, { tag: "mirrored", mirrored: true }]
        }
        function test_openListInsideTheWindow(data) {
            atTheEdge.LayoutMirroring.enabled = data.mirrored
            atTheEdge.x = data.mirrored ? 0 : root.width - atTheEdge.width
            atTheEdge.popup.open()
            tryCompare(atTheEdge.popup, "opened", true)
            const list = atTheEdge.popup.background
            const at = list.mapToItem(root, 0, 0)
            verify(at.x >= 0 && at.x + list.width <= root.width, "the list spans " + at.x + "-" + (at.x + list.width))
            verify(at.y >= atTheEdge.y + atTheEdge.height - 1, "the list covers its control: " + at.y)
            atTheEdge.popup.close()
            tryCompare(atTheEdge.popup, "visible", false)
        }
    }
}
