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
            id: back
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.automaticallyImplyLeading && bar.canGoBack
        }
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            // The rest of the row beside the back button. Not `parent.width
            // - x`: a mirrored row places the title by its width, which would
            // then follow its own place, and the row would lay itself out
            // without end.
            width: parent.width - (back.visible ? back.width + parent.spacing : 0)
            sourceComponent: bar.titleItem ? bar.titleItem : titleText
        }
    }
    Component {
        id: titleText
        Text {
            text: bar.title
            textFormat: Text.PlainText
            // Set, so that it follows the layout's direction, not the
            // title's own script.
            horizontalAlignment: Text.AlignLeft
            font: AppTheme.titleLarge
            color: AppTheme.surfaceText
            elide: Text.ElideRight
        }
    }
}
