import QtQuick

// The keyboard focus indicator every control shares: a ring of the theme's
// focus width in its accent colour, drawn while the control holds a focus
// the keyboard gave it (Tab, Backtab or a shortcut), never for a focus a
// click gave. A child of its control, so that it moves and clips with it.
// Buttons wear it just outside their edge, so that it shows beside a fill
// of its own colour; rows and cards, which fill their list's width and
// would lose it to the list's clipping, just inside.
Rectangle {
    id: ring
    objectName: "focusRing"
    // The control whose focus it shows, and the item it goes round (the
    // control itself, or a part of it such as a destination's pill).
    property Item control: parent
    property Item target: control
    property bool inside: false
    // The corner radius of the control's own shape.
    property real controlRadius: 0
    // White over the surfaces that are dark in both themes.
    property color ringColor: AppTheme.focusRing
    readonly property bool shown: Keyboard.hasKeyboardFocus(control)

    anchors.fill: target
    anchors.margins: inside ? 0 : -AppTheme.focusRingGap
    radius: inside ? controlRadius : controlRadius + AppTheme.focusRingGap
    color: "transparent"
    border.width: AppTheme.focusRingWidth
    border.color: ringColor
    visible: shown
    z: 1000
}
