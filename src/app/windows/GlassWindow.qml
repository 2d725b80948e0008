import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The frame of every option window: centred above everything, a dimming
// barrier that closes it, 200 ms of fading and scaling each way, at most
// 400 wide, 90 % of the window's width and 80 % of its height. The window
// closes itself (close()), never by popping a route, so it can never close
// the page beneath it. It takes the focus while open: Tab stays inside it,
// Escape closes it and the Select keys activate its focused control.
Popup {
    id: frame
    property string title
    property real windowHeight: 600
    default property alias content: body.data

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, parent ? parent.width * 0.9 : 400)
    height: Math.min(windowHeight, parent ? parent.height * 0.8 : windowHeight)
    modal: true
    dim: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle {
        color: WindowTheme.barrier
        Accessible.name: qsTr("Dismiss")
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: WindowTheme.openDuration }
        NumberAnimation { property: "scale"; from: 0; to: 1; duration: WindowTheme.openDuration; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: WindowTheme.openDuration }
        NumberAnimation { property: "scale"; from: 1; to: 0; duration: WindowTheme.openDuration; easing.type: Easing.InCubic }
    }

    background: Item {
        Backdrop {
            id: backdrop
            objectName: "glassBackdrop"
            anchors.fill: parent
            panel: frame
            radius: WindowTheme.glassRadius
            sigma: 30
            dim: WindowTheme.barrier
        }
        Rectangle {
            objectName: "glassPanel"
            anchors.fill: parent
            color: AppTheme.panelColor(WindowTheme.glass, WindowTheme.glass, backdrop.shadersRun)
            radius: WindowTheme.glassRadius
            border.width: 1
            border.color: WindowTheme.glassBorder
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Keys.onPressed: event => Keyboard.select(event, Window.activeFocusItem)
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Text {
                Layout.fillWidth: true
                text: frame.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: WindowTheme.glassText
                font.family: AppTheme.fontFamily
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            AdaptiveIconButton {
                objectName: "windowClose"
                icon.name: ViewTheme.close
                color: WindowTheme.glassText
                onClicked: frame.close()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: WindowTheme.glassDivider
        }
        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
        }
    }
}
