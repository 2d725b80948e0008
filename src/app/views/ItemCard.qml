import QtQuick
import QtQuick.Layouts
import Tunora.State

// One card of a shelf's row: the image (as wide as the item's aspect ratio
// makes it, round for an artist), the title in two lines and the subtitle
// line. A tap and a long press or right click run the card's actions; Tab
// reaches the card, the Select keys act as a tap and the Menu key or
// Shift+F10 as a right click.
Rectangle {
    id: card
    required property int index
    required property var model
    required property var listModel
    property int cardHeight: 150

    readonly property real imageWidth: cardHeight * model.aspectRatio

    width: imageWidth + 2 * ViewTheme.cardInset
    height: ListView.view ? ListView.view.height : content.height + 2 * ViewTheme.cardInset
    radius: ViewTheme.cardRadius
    color: mouse.containsMouse ? ViewTheme.hoverOverlay : "transparent"

    function activate() { listModel.cardTap(index) }
    function showOptions() { listModel.cardLongPress(index) }
    activeFocusOnTab: true
    onActiveFocusChanged: if (activeFocus) Keyboard.reveal(card)
    Accessible.role: Accessible.Button
    Accessible.name: model.title
    Accessible.onPressAction: activate()

    Column {
        id: content
        x: ViewTheme.cardInset
        y: ViewTheme.cardInset
        width: card.imageWidth
        spacing: 4
        Rectangle {
            width: card.imageWidth
            height: card.cardHeight
            radius: image.radius
            color: ViewTheme.imageBackground
            SongThumbnail {
                id: image
                anchors.fill: parent
                url: card.model.thumbnail
                requestWidth: card.imageWidth
                radius: card.model.type === "ARTIST" ? card.cardHeight / 2 : ViewTheme.cardRadius
            }
        }
        Text {
            width: parent.width
            // Wraps between words, and inside a word only when the word
            // alone is wider than the card.
            text: card.model.title
            textFormat: Text.PlainText
            // Set: the layout's side, not the title's script's.
            horizontalAlignment: Text.AlignLeft
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            lineHeight: 1.3
            color: AppTheme.bodyColor
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyMedium.pixelSize
        }
        RowLayout {
            width: parent.width
            spacing: 2
            AdaptiveIcon {
                visible: card.model.explicit
                name: ViewTheme.explicit_
                size: 14
                color: ViewTheme.subtitleGrey
            }
            Text {
                Layout.fillWidth: true
                visible: text.length > 0
                text: StringMani.isolateParts(card.model.cardSubtitle, card.LayoutMirroring.enabled)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
                maximumLineCount: 1
                lineHeight: 1.2
                color: ViewTheme.subtitleGrey
                font.family: AppTheme.fontFamily
                font.pixelSize: ViewTheme.cardSubtitleSize
            }
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: event => {
            if (event.button === Qt.RightButton)
                card.listModel.cardLongPress(card.index)
            else
                card.listModel.cardTap(card.index)
        }
        onPressAndHold: card.listModel.cardLongPress(card.index)
    }

    FocusRing {
        inside: true
        controlRadius: card.radius
    }
}
