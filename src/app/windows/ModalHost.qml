import QtQuick
import QtQuick.Controls
import Tunora.Views

// Opens on the program window what C++ asks for through Modals: the option
// windows, the options popup, the sheets and the import's dialogs. Each is
// made for its request and destroyed once closed. Their short messages are
// BottomMessage's (BottomMessageHost.qml). Each takes the focus while open;
// once the last has closed, the focus goes back to where it was, shown as
// the keyboard's when the keyboard had put it there.
Item {
    id: host
    objectName: "modalHost"
    // Where the focus goes when it has nowhere to go back to (the item
    // that held it went with its page, or nothing held it): the scope
    // whose keys the window handles.
    property Item fallbackFocus

    // The windows and sheets open now, newest last.
    property var shown: []

    function show(component, properties) {
        const before = host.Window.activeFocusItem
        const byKeyboard = Keyboard.hasKeyboardFocus(before)
        const popup = component.createObject(host, properties)
        shown = shown.concat([popup])
        popup.closed.connect(() => {
            // A popup that closes while the window goes down finds no host,
            // and goes with it.
            if (!host)
                return
            host.shown = host.shown.filter(p => p !== popup)
            popup.destroy()
            if (host.shown.length === 0) {
                Keyboard.giveBack(before, byKeyboard)
                Qt.callLater(host.keepFocus)
            }
        })
        popup.open()
        return popup
    }

    // Once every window has closed, the focus is somewhere the window's
    // keys reach (Alt+Left, Escape, Tab), never nowhere.
    function keepFocus() {
        if (shown.length > 0 || !fallbackFocus)
            return
        for (let item = host.Window.activeFocusItem; item; item = item.parent) {
            if (item === fallbackFocus)
                return
        }
        fallbackFocus.forceActiveFocus()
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
    Component { id: downloadsSheet; DownloadsSheet {} }
    Component { id: downloadDetailsSheet; DownloadDetailsSheet {} }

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
        function onDownloadSheetRequested() {
            host.show(downloadsSheet, {})
        }
        function onDownloadDetailsRequested(collection) {
            host.show(downloadDetailsSheet, { collection: collection })
        }
    }
}
