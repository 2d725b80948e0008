pragma Singleton
import QtQuick
import Tunora.State

// The program's keys that no focused control took for itself. The Select
// keys (Enter, Return, Space and Select) activate the focused control: its
// activate() when it has one, else its clicked signal. Escape closes the
// now-playing page; Alt+Left and the Back key go back on a pushed page.
// The Menu key and Shift+F10 are a right click from the keyboard: they run
// the focused control's showOptions() (rows and cards open their option
// window).
// Open popups and sheets handle Escape themselves and route their own
// Select keys here, so the topmost open thing always answers first.
QtObject {
    function isSelect(event) {
        const plain = event.modifiers === Qt.NoModifier || event.modifiers === Qt.KeypadModifier
        return plain && [Qt.Key_Return, Qt.Key_Enter, Qt.Key_Space, Qt.Key_Select].includes(event.key)
    }

    // The context-menu keys: the Menu key, or Shift+F10.
    function isMenu(event) {
        const plain = event.modifiers === Qt.NoModifier || event.modifiers === Qt.KeypadModifier
        return (event.key === Qt.Key_Menu && plain)
            || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier)
    }

    function isBack(event) {
        return event.key === Qt.Key_Back || (event.key === Qt.Key_Left && event.modifiers === Qt.AltModifier)
    }

    // Runs the activate action of `item`; false when it has none.
    function activate(item) {
        if (!item || !item.enabled || !item.visible)
            return false
        if (typeof item.activate === "function") {
            item.activate()
            return true
        }
        if (typeof item.clicked === "function") {
            item.clicked()
            return true
        }
        return false
    }

    // Runs the showOptions action of `item`; false when it has none.
    function showOptions(item) {
        if (!item || !item.enabled || !item.visible || typeof item.showOptions !== "function")
            return false
        item.showOptions()
        return true
    }

    // Whether the keyboard gave `item` its focus: Controls and text fields
    // keep the reason of their last focus; a plain item (a row, a card)
    // takes the focus from Tab only, so any focus of its own is the
    // keyboard's.
    function hasKeyboardFocus(item) {
        if (!item || !item.activeFocus)
            return false
        return item.focusReason === undefined
            || [Qt.TabFocusReason, Qt.BacktabFocusReason, Qt.ShortcutFocusReason].includes(item.focusReason)
    }

    // Gives the focus back to `item` (when it is still shown) after a popup
    // or page above it has closed, marked as the keyboard's when `byKeyboard`:
    // its ring shows again.
    function giveBack(item, byKeyboard) {
        if (!item || !item.visible || !item.enabled)
            return
        const reason = byKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason
        if (!item.activeFocus)
            item.forceActiveFocus(reason)
        else if (item.focusReason !== undefined)
            item.focusReason = reason
    }

    // Scrolls the lists and scroll views that hold `item` until it is
    // inside them: a row or card the keyboard reached is never out of
    // sight. A horizontal list turns to the entry that holds it (a shelf's
    // page of rows, a card).
    function reveal(item) {
        for (let view = item.parent; view; view = view.parent) {
            if (view.contentY === undefined || view.contentItem === undefined)
                continue
            if (view.orientation === ListView.Horizontal) {
                const at = item.mapToItem(view.contentItem, 1, 1)
                const index = view.indexAt(at.x, at.y)
                if (index < 0)
                    continue
                if (view.highlightRangeMode === ListView.StrictlyEnforceRange)
                    view.currentIndex = index
                else
                    view.positionViewAtIndex(index, ListView.Contain)
                continue
            }
            const top = item.mapToItem(view, 0, 0).y
            const bottom = top + item.height
            let shift = 0
            if (top < 0)
                shift = top
            else if (bottom > view.height)
                shift = Math.min(top, bottom - view.height)
            if (shift !== 0) {
                const highest = view.originY + Math.max(0, view.contentHeight - view.height)
                view.contentY = Math.max(view.originY, Math.min(view.contentY + shift, highest))
            }
        }
    }

    // The Select keys inside a popup or sheet: accepted when the focused
    // control was activated, else passed on.
    function select(event, focusItem) {
        if (isSelect(event) && !event.isAutoRepeat && activate(focusItem))
            event.accepted = true
        else
            event.accepted = false
    }

    // Every key of the window that no control took.
    function handle(event, focusItem) {
        if (isSelect(event)) {
            select(event, focusItem)
        } else if (isMenu(event)) {
            event.accepted = !event.isAutoRepeat && showOptions(focusItem)
        } else if (event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier && Router.playerOpen) {
            event.accepted = Router.pop()
        } else if (isBack(event)) {
            event.accepted = Router.pop()
        } else {
            event.accepted = false
        }
    }
}
