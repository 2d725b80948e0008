import QtQuick

// A small text button of the shared views: outlined, filled, or text only.
// (The program's adaptive buttons take their place once they exist.)
Rectangle {
    id: button
    property string text
    property bool filled: false
    property bool outlined: false
    property color fillColor: AppTheme.primary
    property color textColor: filled ? AppTheme.primaryText : AppTheme.primary
    signal clicked()

    implicitWidth: label.implicitWidth + 32
    implicitHeight: 36
    radius: height / 2
    color: filled ? fillColor : (mouse.containsMouse ? ViewTheme.hoverOverlay : "transparent")
    border.width: outlined ? 1 : 0
    border.color: ViewTheme.buttonOutline
    opacity: enabled ? 1 : 0.5

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: button.textColor
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.labelLarge.pixelSize
        font.weight: AppTheme.labelLarge.weight
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
