import QtQuick
import Tunora.Views

// Shows the update check's dialogs that belong to its area: `branch` is the
// branch whose pages it covers, or -1 for the whole shell. Each dialog is
// made for its request and destroyed once closed; the check closes one by
// the id it asked with. The focus goes back to where it was once the last
// has closed.
Item {
    id: host
    property int branch: -1
    property var dialogs: ({})
    property int open: 0
    property Item focusBefore: null
    property bool focusByKeyboard: false

    function show(component, id, properties) {
        if (open === 0) {
            focusBefore = host.Window.activeFocusItem
            focusByKeyboard = Keyboard.hasKeyboardFocus(focusBefore)
        }
        const dialog = component.createObject(host, properties)
        dialogs[id] = dialog
        ++open
        dialog.closed.connect(() => {
            if (!host)
                return
            delete host.dialogs[id]
            --host.open
            dialog.destroy()
            if (host.open === 0)
                Keyboard.giveBack(host.focusBefore, host.focusByKeyboard)
        })
        dialog.forceActiveFocus()
    }

    Component { id: checking; UpdateCheckingDialog {} }
    Component { id: update; UpdateDialog {} }

    Connections {
        target: UpdateCheck
        function onCheckingDialogRequested(id, branch) {
            if (branch === host.branch)
                host.show(checking, id, {})
        }
        function onUpdateDialogRequested(id, branch, version, message, url) {
            if (branch === host.branch)
                host.show(update, id, { version: version, message: message, url: url })
        }
        function onCloseDialogRequested(id) {
            const dialog = host.dialogs[id]
            if (dialog)
                dialog.close()
        }
    }
}
