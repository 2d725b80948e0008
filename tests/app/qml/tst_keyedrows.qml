import QtQuick
import QtTest
import Tunora.Testing

// A long list scrolled to its middle keeps its place while rows are
// inserted above it, removed and moved: the model changes by keyed steps.
Item {
    id: root
    width: 400
    height: 600

    KeyedRowsFixture { id: rows }

    ListView {
        id: list
        anchors.fill: parent
        model: rows.model
        delegate: Text {
            required property string title
            width: ListView.view.width
            height: 40
            text: title
            textFormat: Text.PlainText
        }
    }

    TestCase {
        name: "KeyedRows"
        when: windowShown

        function topTitle() {
            const item = list.itemAt(10, list.contentY + 1)
            return item ? item.text : ""
        }

        function test_aScrolledListKeepsItsPlace() {
            rows.fill(1000)
            list.positionViewAtIndex(500, ListView.Beginning)
            wait(50)
            const y = list.contentY
            verify(y > 10000, "scrolled to the middle")
            compare(topTitle(), "Song 500")

            rows.insertAt(3, "new")
            wait(50)
            compare(list.contentY, y, "an insert above")
            compare(topTitle(), "Song 500")

            rows.removeAt(700)
            wait(50)
            compare(list.contentY, y, "a remove below")
            compare(topTitle(), "Song 500")

            const moving = rows.idAt(10)
            rows.move(10, 900)
            wait(50)
            compare(list.contentY, y, "a move")
            compare(topTitle(), "Song 500")
            compare(rows.idAt(900), moving)
        }
    }
}
