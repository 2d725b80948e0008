import QtQuick
import QtTest
import Tunora.App
import Tunora.Testing

// The confirm sheet on the program window: only the red button answers
// true; its other button and a tap on the barrier answer false.
Item {
    id: root
    width: 800
    height: 600

    TestKit { id: kit }
    ModalHost { id: host; anchors.fill: parent }

    TestCase {
        name: "Confirm"
        when: windowShown

        function sheet() {
            tryVerify(() => host.shown.length === 1 && host.shown[0].opened)
            return host.shown[0]
        }

        function test_answers_data() {
            return [
                { tag: "done button", press: "confirmDone", answer: 1 },
                { tag: "cancel button", press: "confirmCancel", answer: 0 },
                { tag: "barrier", press: "", answer: 0 },
            ]
        }
        function test_answers(data) {
            kit.ask("Are you sure you want to delete this item?")
            const opened = sheet()
            if (data.press.length > 0)
                mouseClick(findChild(opened.contentItem, data.press))
            else
                mouseClick(root, 10, 10)
            tryCompare(kit, "answer", data.answer)
            tryVerify(() => host.shown.length === 0)
        }
    }
}
