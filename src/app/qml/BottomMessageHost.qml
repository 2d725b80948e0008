import QtQuick
import Tunora.State

// Where BottomMessage's texts float: over the bottom centre of the window,
// above everything else, one at a time.
Item {
    id: host
    anchors.fill: parent
    z: 100

    Rectangle {
        id: bubble
        objectName: "bottomMessage"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: AppTheme.messageMargin + host.bottomInset
        width: Math.min(host.width - 2 * AppTheme.messageMargin, AppTheme.messageMaxWidth)
        height: label.implicitHeight + 2 * AppTheme.messagePadding
        radius: AppTheme.messageRadius
        color: AppTheme.messageBackground
        opacity: BottomMessage.showing ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: AppTheme.messageFade } }

        Text {
            id: label
            textFormat: Text.PlainText
            anchors.fill: parent
            anchors.margins: AppTheme.messagePadding
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            font: AppTheme.smallTextStyle
            color: AppTheme.messageText
        }
    }

    // The text stays while the bubble fades out.
    Connections {
        target: BottomMessage
        function onTextChanged() {
            if (BottomMessage.showing)
                label.text = BottomMessage.text
        }
    }
    Component.onCompleted: label.text = BottomMessage.text

    // Room left for the navigation bar below the pages.
    property int bottomInset: 0
}
