import QtQuick
import QtQuick.Controls
import Tunora.Views

// Opens on the program window what C++ asks for through Modals: the song
// window, the confirm sheet and short messages. Each window or sheet is
// made for its request and destroyed once closed.
Item {
    id: host
    objectName: "modalHost"

    // The windows and sheets open now, newest last.
    property var shown: []

    function show(component, properties) {
        const popup = component.createObject(host, properties)
        shown = shown.concat([popup])
        popup.closed.connect(() => {
            shown = shown.filter(p => p !== popup)
            popup.destroy()
        })
        popup.open()
    }

    // Closes every window and sheet open now.
    function closeAll() {
        for (const popup of shown.slice().reverse())
            popup.close()
    }

    Component { id: songWindow; SongWindow {} }
    Component { id: confirmSheet; ConfirmSheet {} }
    Component { id: renameSheet; RenameSheet {} }

    Connections {
        target: Modals
        function onSongWindowRequested(item) {
            host.show(songWindow, { item: item })
        }
        function onConfirmRequested(id, message, cancelText, doneText) {
            host.show(confirmSheet, { requestId: id, message: message, cancelText: cancelText, doneText: doneText })
        }
        function onRenameRequested(title, key) {
            host.show(renameSheet, { currentTitle: title, playlistKey: key })
        }
        function onMessageRequested(text) {
            message.text = text
            message.opacity = 1
            hide.restart()
        }
    }

    // A short message at the bottom for 1500 ms (until the program's own
    // bottom messages take over).
    Rectangle {
        id: bubble
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 96
        width: Math.min(parent.width - 32, message.implicitWidth + 32)
        height: message.implicitHeight + 24
        radius: 8
        color: AppTheme.dark ? "#e0e0e0" : "#323232"
        opacity: message.opacity
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Text {
            id: message
            anchors.centerIn: parent
            opacity: 0
            width: Math.min(implicitWidth, host.width - 64)
            wrapMode: Text.Wrap
            color: AppTheme.dark ? "#000000" : "#ffffff"
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyMedium.pixelSize
        }
        Timer { id: hide; interval: 1500; onTriggered: message.opacity = 0 }
    }
}
