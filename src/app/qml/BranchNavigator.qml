import QtQuick
import Tunora.State
import QtQuick.Controls

// The pages of one branch, following the router's stack for it: the entries
// it shares with the stack shown, counted from the root, keep their pages;
// the rest are popped and the new ones pushed. Each entry's page is the
// module's "<page>.qml"; it declares `extra`, the value that travelled with
// the navigation to it. A page whose QML fails to load is logged and shows
// as the error page, as a location without a route does.
//
// A page's holder (a PageCubit among the page's own objects) is closed here
// as its page leaves the stack, before the page is popped: nothing it
// started publishes into a page on its way out.
StackView {
    id: view
    required property int branch
    property var keys: []

    function pageFor(entry) {
        return { extra: entry.extra }
    }

    // One component per page name, made once.
    property var components: ({})
    function componentFor(entry) {
        let component = components[entry.page]
        if (component === undefined) {
            component = Qt.createComponent(Qt.resolvedUrl(entry.page + ".qml"))
            if (component.status !== Component.Ready) {
                console.warn("The page " + entry.page + " of " + entry.path + " failed to load: "
                             + component.errorString())
                component = errorPage
            }
            components[entry.page] = component
        }
        return component
    }

    // A holder by the shape of PageCubit: its `closed` flag, its state's
    // error text and close(). (Qt 6.4 answers `instanceof` with an
    // uncreatable type by a TypeError.)
    function isHolder(object) {
        return typeof object.closed === "boolean" && typeof object.errorText === "string"
            && typeof object.close === "function"
    }

    function closeHolders(from) {
        for (let i = from; i < view.depth; ++i) {
            const shown = view.get(i, StackView.DontLoad)
            if (shown === null)
                continue
            const objects = shown.resources
            for (let j = 0; j < objects.length; ++j) {
                if (isHolder(objects[j]))
                    objects[j].close()
            }
        }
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
        closeHolders(kept)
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

    Component { id: errorPage; ErrorPage {} }

    Component.onCompleted: sync()
    Connections {
        target: Router
        function onStackChanged(changed) { if (changed === view.branch) view.sync() }
    }
}
