import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tunora.Views

// The progress of a playlist import: its latest message under a spinner,
// a bar once the import counts its items, and a green or red mark at the
// end. A tap outside does not close it; it closes itself a second after
// the import ended, and only while it is still open.
Popup {
    id: dialog
    // The ImportProgress Modals.importPlaylist made; released on closing.
    property ImportProgress progress
    property int closeDelay: 1000
    readonly property bool finished: progress !== null && progress.finished

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(320, parent ? parent.width * 0.9 : 320)
    modal: true
    dim: true
    padding: 24
    closePolicy: Popup.NoAutoClose
    Overlay.modal: Rectangle { color: WindowTheme.barrier }

    onFinishedChanged: if (finished) closing.restart()
    onClosed: if (progress) progress.release()

    Timer {
        id: closing
        interval: dialog.closeDelay
        onTriggered: if (dialog.opened) dialog.close()
    }

    background: Rectangle {
        color: WindowTheme.importBackground
        radius: 15
    }

    contentItem: ColumnLayout {
        spacing: 0
        AdaptiveProgressRing {
            objectName: "importSpinner"
            Layout.alignment: Qt.AlignHCenter
            visible: !dialog.finished
            color: WindowTheme.glassText
        }
        AdaptiveIcon {
            objectName: "importMark"
            Layout.alignment: Qt.AlignHCenter
            visible: dialog.finished
            size: 50
            name: dialog.progress && dialog.progress.failed ? WindowTheme.error : WindowTheme.check_circle
            color: dialog.progress && dialog.progress.failed ? WindowTheme.importFailed : WindowTheme.importDone
        }
        Item { Layout.preferredHeight: 20; Layout.preferredWidth: 1 }
        Text {
            objectName: "importMessage"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: dialog.progress ? dialog.progress.message : ""
            textFormat: Text.PlainText
            color: WindowTheme.glassText
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyMedium.pixelSize
        }
        ProgressBar {
            id: bar
            objectName: "importBar"
            Layout.fillWidth: true
            Layout.topMargin: 10
            visible: dialog.progress !== null && dialog.progress.progress >= 0 && !dialog.finished
            value: dialog.progress ? Math.max(0, dialog.progress.progress) : 0
            background: Rectangle {
                implicitHeight: 4
                radius: 2
                color: WindowTheme.glassDivider
            }
            contentItem: Item {
                implicitHeight: 4
                Rectangle {
                    width: bar.visualPosition * parent.width
                    height: parent.height
                    radius: 2
                    color: WindowTheme.glassText
                }
            }
        }
    }
}
