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
    Binding {
        target: scaffold.appBar
        property: "canGoBack"
        value: scaffold.StackView.index > 0
        when: scaffold.appBar !== null
    }
}
