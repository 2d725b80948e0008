import QtQuick

// A round icon button of the shared views.
Rectangle {
    id: button
    property string icon
    property int size: 24
    property color iconColor: AppTheme.iconColor
    signal clicked()

    implicitWidth: size + 16
    implicitHeight: size + 16
    radius: width / 2
    color: mouse.containsMouse ? ViewTheme.hoverOverlay : "transparent"
    AdaptiveIcon {
        anchors.centerIn: parent
        name: button.icon
        size: button.size
        color: button.iconColor
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
