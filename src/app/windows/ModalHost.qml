import QtQuick
import QtQuick.Controls
import Tunora.Views

// Opens on the program window what C++ asks for through Modals: the option
// windows, the options popup, the sheets, the import's dialogs and short
// messages. Each is made for its request and destroyed once closed.
Item {
    id: host
    objectName: "modalHost"

    // The windows and sheets open now, newest last.
    property var shown: []

    function show(component, properties) {
        const popup = component.createObject(host, properties)
        shown = shown.concat([popup])
        popup.closed.connect(() => {
            // A popup that closes while the window goes down finds no host,
            // and goes with it.
            if (!host)
                return
            host.shown = host.shown.filter(p => p !== popup)
            popup.destroy()
        })
        popup.open()
        return popup
    }

    // The import's dialog; once it has closed, "Refreshing..." for a second.
    function showImport(progress) {
        const dialog = show(importDialog, { progress: progress })
        dialog.closed.connect(() => {
            const loading = show(centerLoading, { heading: "Refreshing..." })
            const timer = refreshTimer.createObject(loading)
            timer.triggered.connect(() => { if (loading.opened) loading.close() })
            timer.start()
        })
    }

    // Closes every window and sheet open now.
    function closeAll() {
        for (const popup of shown.slice().reverse())
            popup.close()
    }

    Component { id: songWindow; SongWindow {} }
    Component { id: playlistWindow; PlaylistWindow {} }
    Component { id: artistsWindow; ArtistsWindow {} }
    Component { id: addToPlaylistWindow; AddToPlaylistWindow {} }
    Component { id: createPlaylistWindow; CreatePlaylistWindow {} }
    Component { id: importPlaylistWindow; ImportPlaylistWindow {} }
    Component { id: optionsPopup; OptionsPopup {} }
    Component { id: importDialog; ImportDialog {} }
    Component { id: centerLoading; CenterLoadingDialog {} }
    Component { id: refreshTimer; Timer { interval: 1000 } }
    Component { id: confirmSheet; ConfirmSheet {} }
    Component { id: renameSheet; RenameSheet {} }

    Connections {
        target: Modals
        function onSongWindowRequested(item) {
            host.show(songWindow, { item: item })
        }
        function onPlaylistWindowRequested(item) {
            host.show(playlistWindow, { item: item })
        }
        function onArtistsRequested(artists, artworkUrl) {
            host.show(artistsWindow, { artists: artists, artworkUrl: artworkUrl })
        }
        function onAddToPlaylistRequested(song) {
            host.show(addToPlaylistWindow, { song: song })
        }
        function onCreatePlaylistRequested(item) {
            host.show(createPlaylistWindow, { item: item })
        }
        function onImportPlaylistRequested() {
            host.show(importPlaylistWindow, {})
        }
        function onPlayerOptionsRequested(song, anchorPosition, anchorSize) {
            host.show(optionsPopup, { song: song, anchorPosition: anchorPosition, anchorSize: anchorSize })
        }
        function onImportDialogRequested(progress) {
            host.showImport(progress)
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
