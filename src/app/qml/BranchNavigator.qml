import QtQuick
import Tunora.State
import QtQuick.Controls

// The pages of one branch, following the router's stack for it: a new top
// entry is pushed, a removed one popped, anything else rebuilt.
StackView {
    id: view
    required property int branch
    property var keys: []

    function pageFor(entry) {
        return { title: entry.title, extra: entry.extra }
    }

    function sync() {
        const stack = Router.stack(branch)
        const wanted = stack.map(e => e.key)
        const shown = keys
        if (wanted.length === shown.length + 1 && shown.every((k, i) => k === wanted[i])) {
            view.push(page, pageFor(stack[stack.length - 1]))
        } else if (wanted.length < shown.length && wanted.every((k, i) => k === shown[i])) {
            view.pop(view.get(wanted.length - 1))
        } else if (wanted.length !== shown.length || !wanted.every((k, i) => k === shown[i])) {
            view.clear(StackView.Immediate)
            for (let i = 0; i < stack.length; ++i)
                view.push(page, pageFor(stack[i]), StackView.Immediate)
        }
        keys = wanted
    }

    Component { id: page; EmptyPage {} }

    Component.onCompleted: sync()
    Connections {
        target: Router
        function onStackChanged(changed) { if (changed === view.branch) view.sync() }
    }
}
