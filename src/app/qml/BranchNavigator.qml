import QtQuick
import Tunora.State
import QtQuick.Controls

// The pages of one branch, following the router's stack for it: the entries
// it shares with the stack shown, counted from the root, keep their pages;
// the rest are popped and the new ones pushed. Each entry's page is the
// module's "<page>.qml" (it declares `title` and `extra`); a page that is not
// built yet shows as an empty page with its title.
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
        // The pages both stacks share from the root stay as they are, with
        // their state; only those above them are popped and pushed.
        let kept = 0
        while (kept < wanted.length && kept < shown.length && wanted[kept] === shown[kept])
            ++kept
        if (kept === 0) {
            view.clear(StackView.Immediate)
            for (let i = 0; i < stack.length; ++i)
                view.push(componentFor(stack[i]), pageFor(stack[i]), StackView.Immediate)
        } else if (kept === wanted.length) {
            if (kept < shown.length)
                view.pop(view.get(kept - 1))
        } else {
            if (kept < shown.length)
                view.pop(view.get(kept - 1), StackView.Immediate)
            for (let i = kept; i < stack.length; ++i)
                view.push(componentFor(stack[i]), pageFor(stack[i]),
                          i === stack.length - 1 ? StackView.PushTransition : StackView.Immediate)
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
