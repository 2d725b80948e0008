import QtQuick

// An app bar, 50 high: the back button when asked for and there is a page
// to go back to, then the title (a text, or a view in titleItem).
Item {
    id: bar
    property string title
    property Component titleItem
    property bool automaticallyImplyLeading: true
    // Set by the scaffold: whether its page lies above another.
    property bool canGoBack: false
    implicitHeight: AppTheme.appBarHeight

    Row {
        anchors.fill: parent
        anchors.leftMargin: AppTheme.spacing / 2
        spacing: AppTheme.spacing
        AdaptiveBackButton {
            id: backButton
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.automaticallyImplyLeading && bar.canGoBack
        }
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            // The room the button leaves, not the room right of its own x:
            // mirrored, the Row places it by its width, and a width made of
            // its x never settles.
            width: parent.width - (backButton.visible ? backButton.width + parent.spacing : 0)
            sourceComponent: bar.titleItem ? bar.titleItem : titleText
        }
    }
    Component {
        id: titleText
        Text {
            text: bar.title
            textFormat: Text.PlainText
            // Set, so that a title in a left-to-right script still starts
            // beside the back button right to left.
            horizontalAlignment: Text.AlignLeft
            font: AppTheme.titleLarge
            color: AppTheme.surfaceText
            elide: Text.ElideRight
        }
    }
}
