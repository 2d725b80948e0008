import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Tunora.L10n

// Unsynced lyrics: one selectable text, every line centred, that scrolls
// vertically; the right button (or the menu key) offers to copy the
// selection or select everything. Its top and bottom edges fade out where
// the scene graph draws shader effects.
Item {
    id: plain
    objectName: "plainLyrics"
    property string text
    QtObject {
        id: local
        // Only the fade mask's alpha counts: opaque where the text shows.
        readonly property color maskShown: "white"
        readonly property color selection: Qt.rgba(1, 1, 1, 0.35)
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.implicitHeight + 2 * PlayerTheme.plainEndInset
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: flick.width
                height: flick.height
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: PlayerTheme.plainFadeFrom; color: local.maskShown }
                    GradientStop { position: PlayerTheme.plainFadeTo; color: local.maskShown }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
        }

        TextEdit {
            id: body
            objectName: "plainLyricsText"
            x: PlayerTheme.plainSideInset
            y: PlayerTheme.plainEndInset
            width: flick.width - 2 * PlayerTheme.plainSideInset
            text: plain.text
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            persistentSelection: true
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignHCenter
            color: PlayerTheme.lyricsText
            selectionColor: local.selection
            selectedTextColor: PlayerTheme.lyricsText
            font.family: AppTheme.fontFamily
            font.pixelSize: PlayerTheme.plainSize
            font.weight: Font.ExtraBold
            font.letterSpacing: PlayerTheme.plainSpacing
            Keys.onMenuPressed: menu.popup(body, body.cursorRectangle.x, body.cursorRectangle.y)
            Keys.onPressed: event => {
                if (event.matches(StandardKey.Copy)) {
                    body.copy()
                    event.accepted = true
                }
            }
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: eventPoint => menu.popup(body, eventPoint.position.x, eventPoint.position.y)
            }
        }
    }

    Menu {
        id: menu
        objectName: "plainLyricsMenu"
        MenuItem {
            objectName: "plainLyricsCopy"
            text: "Copy"
            enabled: body.selectedText.length > 0
            onTriggered: body.copy()
        }
        MenuItem {
            objectName: "plainLyricsSelectAll"
            text: "Select All"
            onTriggered: body.selectAll()
        }
    }
}
