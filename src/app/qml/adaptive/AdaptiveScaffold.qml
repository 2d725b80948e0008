import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls

// A page with an app bar (appBar: AdaptiveAppBar { … }) above its body, on
// the transparent page background.
T.Page {
    id: scaffold
    property AdaptiveAppBar appBar
    header: appBar
    background: Rectangle { color: AppTheme.pageBackground }
    onAppBarChanged: if (appBar) appBar.canGoBack = Qt.binding(() => scaffold.StackView.index > 0)
}
