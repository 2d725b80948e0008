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

    // The shell and the now-playing page. Keys that no focused control
    // takes come here (Keyboard.handle): the Select keys activate the
    // focused control, Escape closes the now-playing page, Alt+Left and the
    // Back key go back. The popups and sheets lie outside it, above, and
    // answer their own keys first.
    FocusScope {
        id: keys
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => Keyboard.handle(event, window.activeFocusItem)

        AppShell {
            id: shell
            objectName: "AppShell"
            anchors.fill: parent
            focus: true
            // Under the open now-playing page the shell takes no focus:
            // Tab stays on the page. Nor is it drawn, hovered or walked
            // through each frame: the page is opaque and covers it whole.
            enabled: !player.covers
            visible: !player.covers
        }

        // The automatic update check's dialog, over the whole shell.
        UpdateDialogHost {
            objectName: "shellUpdateDialogs"
            anchors.fill: parent
            branch: -1
        }

        // "/player": slides in from below over the shell, 300 ms each way.
        // The page exists while open and while it slides out, never before
        // it was first opened: while the bindings are first evaluated y may
        // still read 0 beside the window's height, which alone would build
        // the page (and its shader effects) at start. It takes the focus
        // while open and hands it back to where it was in the shell.
        Loader {
            id: player
            objectName: "playerLayer"
            property bool opened: false
            readonly property bool covers: Router.playerOpen && y === 0
            // The shell's focused item when the page opened, and whether the
            // keyboard had put it there.
            property Item shellFocus: null
            property bool shellFocusByKeyboard: false
            function giveFocusBack() {
                if (Router.playerOpen)
                    return
                shell.forceActiveFocus()
                Keyboard.giveBack(shellFocus, shellFocusByKeyboard)
                shellFocus = null
            }
            width: parent.width
            height: parent.height
            active: Router.playerOpen || (opened && y < height)
            Connections {
                target: Router
                function onPlayerOpenChanged() {
                    if (Router.playerOpen) {
                        player.opened = true
                        player.shellFocus = window.activeFocusItem
                        player.shellFocusByKeyboard = Keyboard.hasKeyboardFocus(window.activeFocusItem)
                        player.forceActiveFocus()
                    } else {
                        // Once the shell has been enabled again.
                        Qt.callLater(player.giveFocusBack)
                    }
                }
            }
            onLoaded: item.focus = true
            y: Router.playerOpen ? 0 : height
            Behavior on y { NumberAnimation { duration: 300; easing.type: Easing.OutQuad } }
            sourceComponent: PlayerPage {
                extra: Router.playerExtra
            }
        }

        // The mouse's back button goes back wherever it is pressed; every
        // other button passes through to what lies beneath.
        MouseArea {
            objectName: "backButtonArea"
            anchors.fill: parent
            acceptedButtons: Qt.BackButton
            onClicked: Router.pop()
        }
    }

    // Option windows, sheets, popups and dialogs that C++ asks for.
    ModalHost {
        anchors.fill: parent
        fallbackFocus: keys
    }

    // BottomMessage's texts, above everything; over the navigation bar's
    // top edge on narrow windows.
    BottomMessageHost {
        bottomInset: shell.barHeight
    }
}
