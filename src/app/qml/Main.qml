import QtQuick
import Tunora.State
import QtQuick.Controls
import Tunora.L10n

// The root view: the window, its theme and language, the navigation shell
// and the now-playing page sliding over it.
ApplicationWindow {
    id: window
    objectName: "Tunora"
    title: "Tunora Music"
    width: 1280
    height: 800
    visible: true
    color: AppTheme.background
    Behavior on color { ColorAnimation { duration: AppTheme.themeAnimation } }

    LayoutMirroring.enabled: S.rightToLeft
    LayoutMirroring.childrenInherit: true

    // The Select key activates the focused control.
    Shortcut {
        sequence: "Select"
        onActivated: {
            const item = window.activeFocusItem
            if (item && item.clicked !== undefined && typeof item.clicked === "function")
                item.clicked()
        }
    }

    AppShell {
        id: shell
        objectName: "AppShell"
        anchors.fill: parent
    }

    // Option windows, sheets, popups and dialogs that C++ asks for.
    ModalHost {
        anchors.fill: parent
    }

    // "/player": slides in from below over the shell, 300 ms each way. The
    // page exists while open and while it slides out, never before it was
    // first opened: while the bindings are first evaluated y may still read
    // 0 beside the window's height, which alone would build the page (and
    // its shader effects) at start.
    Loader {
        id: player
        objectName: "playerLayer"
        property bool opened: false
        width: parent.width
        height: parent.height
        active: Router.playerOpen || (opened && y < height)
        Connections {
            target: Router
            function onPlayerOpenChanged() { if (Router.playerOpen) player.opened = true }
        }
        y: Router.playerOpen ? 0 : height
        Behavior on y { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
        sourceComponent: PlayerPage {
            title: "Now Playing"
            extra: Router.playerExtra
        }
    }

    // BottomMessage's texts, above everything; over the navigation bar's
    // top edge on narrow windows.
    BottomMessageHost {
        bottomInset: shell.barHeight
    }
}
