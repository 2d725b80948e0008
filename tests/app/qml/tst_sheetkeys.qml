import QtQuick
import QtTest
import Tunora.App
import Tunora.Views
import Tunora.Testing

// The sheets from the keyboard: each takes the focus as it opens, Escape
// dismisses it, and Enter in the rename sheet's field renames as its
// button does.
Item {
    id: root
    width: 800
    height: 600

    TestKit { id: kit }
    ModalHost { id: host; anchors.fill: parent }

    TestCase {
        name: "SheetKeys"
        when: windowShown

        function sheet() {
            tryVerify(() => host.shown.length === 1 && host.shown[0].opened)
            return host.shown[0]
        }

        function test_escapeAnswersTheConfirmSheetNo() {
            kit.ask("Are you sure you want to delete this item?")
            sheet()
            keyClick(Qt.Key_Escape)
            tryCompare(kit, "answer", 0)
            tryVerify(() => host.shown.length === 0)
        }

        function test_enterInTheRenameFieldRenames() {
            Modals.renameRequested("Road", "CSTMPL1")
            const opened = sheet()
            const field = findChild(opened.contentItem, "renameField")
            tryVerify(() => field.activeFocus, 2000, "the field has the focus as the sheet opens")
            keyClick(Qt.Key_S)
            keyClick(Qt.Key_Return)
            tryVerify(() => host.shown.length === 0, 2000, "Enter did not rename")
            compare(kit.messages().slice(-1), ["Playlist renamed"])
        }

        function test_escapeDismissesTheRenameSheet() {
            Modals.renameRequested("Road", "CSTMPL1")
            sheet()
            keyClick(Qt.Key_Escape)
            tryVerify(() => host.shown.length === 0)
        }
    }
}
