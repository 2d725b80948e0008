import QtQuick
import QtTest
import Tunora.App
import Tunora.Testing

// The import progress dialog over a stream of states: the spinner, the bar
// once a total is known, the marks, and closing a second after the end.
Item {
    id: root
    width: 800
    height: 600

    TestKit { id: kit }
    Component {
        id: dialog
        ImportDialog { parent: root }
    }

    TestCase {
        name: "ImportDialog"
        when: windowShown

        function open() {
            const progress = kit.importProgress()
            const view = createTemporaryObject(dialog, root, { progress: progress })
            view.open()
            tryVerify(() => view.opened)
            return view
        }
        function part(view, name) { return findChild(view.contentItem, name) }

        function test_startsWithASpinner() {
            const view = open()
            compare(part(view, "importMessage").text, "Starting...")
            verify(part(view, "importSpinner").visible)
            verify(!part(view, "importBar").visible)
            verify(!part(view, "importMark").visible)
        }

        function test_barOnceATotalIsKnown() {
            const view = open()
            kit.sendImportState(view.progress, 0, 0, "Connecting to Spotify...", false, false)
            verify(!part(view, "importBar").visible)
            kit.sendImportState(view.progress, 40, 10, "Imported: Song", false, false)
            verify(part(view, "importBar").visible)
            compare(part(view, "importBar").value, 0.25)
            // A later state without a total keeps the bar where it was.
            kit.sendImportState(view.progress, 0, 10, "Searching: Other", false, false)
            compare(part(view, "importBar").value, 0.25)
            compare(part(view, "importMessage").text, "Searching: Other")
        }

        function test_endsWithAMarkAndClosesItself_data() {
            return [
                { tag: "complete", error: false, message: "Import Complete", colour: "#4caf50" },
                { tag: "invalid link", error: true, message: "Invalid URL", colour: "#f44336" },
            ]
        }
        function test_endsWithAMarkAndClosesItself(data) {
            const view = open()
            kit.sendImportState(view.progress, 0, 0, data.message, !data.error, data.error)
            const mark = part(view, "importMark")
            verify(mark.visible)
            verify(!part(view, "importSpinner").visible)
            verify(!part(view, "importBar").visible)
            compare(String(mark.color), data.colour)
            compare(part(view, "importMessage").text, data.message)
            // Not by a tap outside, and not before its second is up.
            mouseClick(root, 5, 5)
            wait(300)
            verify(view.opened)
            tryVerify(() => !view.visible, 3000)
        }
    }
}
