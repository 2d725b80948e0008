import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls

// A page with an app bar (appBar: AdaptiveAppBar { … }) above its body, on
// the transparent page background. The bar's back button shows while the
// page lies above another in its StackView.
T.Page {
    id: scaffold
    property AdaptiveAppBar appBar
    header: appBar
    background: Rectangle { color: AppTheme.pageBackground }

    // The page in the StackView is the scaffold or the item it lies in (a
    // page wraps its scaffold in its own root, such as a focus scope or an
    // offline guard): the nearest of them that the stack knows.
    readonly property int stackIndex: {
        for (let item = scaffold; item; item = item.parent) {
            if (item.StackView.view)
                return item.StackView.index
        }
        return -1
    }
    Binding {
        target: scaffold.appBar
        property: "canGoBack"
        value: scaffold.stackIndex > 0
        when: scaffold.appBar !== null
    }
}
