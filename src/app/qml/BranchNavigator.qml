import QtQuick
import Tunora.State
import QtQuick.Controls

// The pages of one branch, following the router's stack for it: a new top
// entry is pushed, a removed one popped, anything else rebuilt. Each entry's
// page is the module's "<page>.qml" (it declares `title` and `extra`); a page
// that is not built yet shows as an empty page with its title.
StackView {
    id: view
    required property int branch
    property var keys: []

    function pageFor(entry) {
        return { title: entry.title, extra: entry.extra }
    }

    // One component per page name, made once.
    property var components: ({})
    function componentFor(entry) {
        let component = components[entry.page]
        if (component === undefined) {
            component = Qt.createComponent(Qt.resolvedUrl(entry.page + ".qml"))
            if (component.status !== Component.Ready)
                component = page
            components[entry.page] = component
        }
        return component
    }

    function sync() {
        const stack = Router.stack(branch)
        const wanted = stack.map(e => e.key)
        const shown = keys
        if (wanted.length === shown.length + 1 && shown.every((k, i) => k === wanted[i])) {
            view.push(componentFor(stack[stack.length - 1]), pageFor(stack[stack.length - 1]))
        } else if (wanted.length < shown.length && wanted.every((k, i) => k === shown[i])) {
            view.pop(view.get(wanted.length - 1))
        } else if (wanted.length !== shown.length || !wanted.every((k, i) => k === shown[i])) {
            view.clear(StackView.Immediate)
            for (let i = 0; i < stack.length; ++i)
                view.push(componentFor(stack[i]), pageFor(stack[i]), StackView.Immediate)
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
