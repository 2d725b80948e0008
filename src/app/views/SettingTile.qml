import QtQuick

// One row of a settings group: its icon in a tinted box, its title and,
// at the end, an optional control (trailing). A tap, Enter or Space runs
// tapped(). The rows of a group touch and form one block: the first row's
// top corners and the last row's bottom corners round by the outer radius,
// every other corner by the inner one.
Item {
    id: tile
    property string title
    property string icon
    property Component trailing
    property bool first: false
    property bool last: false
    // The space under the row.
    property real spacing: SettingTheme.tileSpacing
    readonly property bool pressed: area.pressed
    readonly property bool hovered: area.containsMouse
    readonly property real topRadius: first ? SettingTheme.outerRadius : SettingTheme.innerRadius
    readonly property real bottomRadius: last ? SettingTheme.outerRadius : SettingTheme.innerRadius
    // The trailing control, once made.
    readonly property alias trailingItem: trailingView.item
    signal tapped()

    function activate() { tapped() }

    implicitWidth: 0
    implicitHeight: face.height + spacing
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: activate()
    onActiveFocusChanged: if (activeFocus) Keyboard.reveal(tile)

    Item {
        id: face
        width: parent.width
        height: Math.max(SettingTheme.rowMinHeight, content.implicitHeight + 2 * SettingTheme.rowPaddingY)

        GroupedShape {
            anchors.fill: parent
            topRadius: tile.topRadius
            bottomRadius: tile.bottomRadius
            fillColor: SettingTheme.rowFill
        }
        GroupedShape {
            anchors.fill: parent
            topRadius: tile.topRadius
            bottomRadius: tile.bottomRadius
            fillColor: area.pressed ? AppTheme.pressedOverlay : area.containsMouse ? AppTheme.hoverOverlay : "transparent"
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            onClicked: tile.tapped()
        }
        Row {
            id: content
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: SettingTheme.rowPaddingX
            anchors.rightMargin: SettingTheme.rowPaddingX
            spacing: SettingTheme.rowGap

            Rectangle {
                id: iconBox
                objectName: "settingIconBox"
                anchors.verticalCenter: parent.verticalCenter
                width: glyph.implicitWidth + 2 * SettingTheme.iconInset
                height: width
                radius: SettingTheme.iconRadius
                color: SettingTheme.iconFill
                AdaptiveIcon {
                    id: glyph
                    anchors.centerIn: parent
                    name: tile.icon
                    size: SettingTheme.iconSize
                    width: size
                    height: size
                }
            }
            Text {
                objectName: "settingTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: content.width - iconBox.width - content.spacing
                       - (trailingView.active ? trailingView.width + content.spacing : 0)
                text: tile.title
                textFormat: Text.PlainText
                // Set, so that it mirrors right to left whatever the text's
                // own direction (the fixed English titles too).
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                font.family: AppTheme.fontFamily
                font.pixelSize: SettingTheme.titleSize
                font.weight: SettingTheme.titleWeight
                font.letterSpacing: AppTheme.bodyLarge.letterSpacing
                color: AppTheme.surfaceText
            }
            Loader {
                id: trailingView
                anchors.verticalCenter: parent.verticalCenter
                active: tile.trailing !== null
                sourceComponent: tile.trailing
            }
        }
        // The focus ring follows the row's own corners.
        GroupedShape {
            objectName: "focusRing"
            anchors.fill: parent
            visible: Keyboard.hasKeyboardFocus(tile)
            topRadius: tile.topRadius
            bottomRadius: tile.bottomRadius
            strokeColor: AppTheme.focusRing
            strokeWidth: AppTheme.focusRingWidth
            z: 1000
        }
    }
}
