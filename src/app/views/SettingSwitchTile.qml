import QtQuick

// A settings row with a switch at its end that shows `value`. Flipping the
// switch, tapping the row, Enter or Space ask for the other value through
// changeRequested(); the switch keeps showing `value` until the owner sets
// it, so it always tells what is stored.
SettingTile {
    id: tile
    property bool value: false
    signal changeRequested(bool value)

    spacing: SettingTheme.switchTileSpacing
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: value
    onTapped: changeRequested(!value)
    trailing: Component {
        AdaptiveSwitch {
            objectName: "settingSwitch"
            checked: tile.value
            checkable: false
            // The row takes the focus and the keys; the switch is its face.
            focusPolicy: Qt.NoFocus
            onClicked: tile.tapped()
        }
    }
}
