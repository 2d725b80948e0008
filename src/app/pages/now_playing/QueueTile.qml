import QtQuick
import Tunora.Views

// One row of the queue drawer: the artwork (veiled, with a note, while the
// entry is current), the title and the subtitle, and a grip to drag it by.
// An entry without a song shows nothing. Swiped towards its start past
// `dismissShare` of its width the row slides out and its entry leaves the
// queue; less, or when the entry cannot be removed, it slides back.
FocusScope {
    id: tile
    required property int index
    required property string identity
    required property string title
    required property string subtitle
    required property string thumbnail
    required property string songKey
    required property bool hasItem
    required property bool current
    // The QueueList the row belongs to.
    property var list
    readonly property real dismissShare: 0.4
    readonly property int direction: LayoutMirroring.enabled ? -1 : 1
    property real offset: 0
    readonly property bool beingDragged: list && list.dragged === identity
    QtObject {
        id: local
        readonly property color focusedFill: Qt.rgba(1, 1, 1, 0.14)
        readonly property color pressedFill: Qt.rgba(1, 1, 1, 0.1)
        // The note inside its box (PlayerTheme.noteSize) on the veil.
        readonly property int noteGlyphSize: PlayerTheme.noteSize - 8
        readonly property int gripWidth: 32
    }

    objectName: "queueRow" + index
    height: hasItem ? PlayerTheme.rowHeight : 0
    visible: hasItem
    activeFocusOnTab: hasItem
    // The dragged row is drawn over its neighbours, unclipped.
    clip: !beingDragged
    z: beingDragged ? 2 : 0

    function slideBack() {
        slide.dismissing = false
        slide.to = 0
        slide.restart()
    }
    function dismiss() {
        slide.to = -width * direction
        slide.dismissing = true
        slide.restart()
    }
    Keys.onDeletePressed: tile.list.queue.remove(tile.identity)
    Keys.onReturnPressed: tile.list.queue.play(tile.identity)
    Keys.onSpacePressed: tile.list.queue.play(tile.identity)

    Rectangle {
        anchors.fill: parent
        color: AppTheme.error
        visible: tile.offset !== 0
    }

    Item {
        id: body
        width: tile.width
        height: tile.height
        x: tile.offset
        y: tile.beingDragged ? grip.translation : 0
        z: tile.beingDragged ? 2 : 0
        opacity: tile.beingDragged ? 0.85 : 1

        Rectangle {
            anchors.fill: parent
            color: tile.activeFocus ? local.focusedFill : tap.pressed ? local.pressedFill : "transparent"
        }

        // Artwork, veiled with a note while current.
        Item {
            id: artwork
            anchors.left: parent.left
            anchors.leftMargin: PlayerTheme.rowSideInset
            anchors.verticalCenter: parent.verticalCenter
            width: PlayerTheme.artworkSize
            height: PlayerTheme.artworkSize
            SongThumbnail {
                anchors.fill: parent
                url: tile.thumbnail
                songKey: tile.songKey
                requestWidth: PlayerTheme.artworkSize
                radius: PlayerTheme.artworkRadius
                fillMode: Image.Stretch
            }
            Rectangle {
                objectName: "queueCurrentVeil"
                anchors.fill: parent
                radius: PlayerTheme.artworkRadius
                color: PlayerTheme.currentVeil
                visible: tile.current
                AdaptiveIcon {
                    x: PlayerTheme.noteOffset + (PlayerTheme.noteSize - size) / 2
                    y: PlayerTheme.noteOffset + (PlayerTheme.noteSize - size) / 2
                    name: "music_note"
                    size: local.noteGlyphSize
                    color: PlayerTheme.darkTheme.text
                }
            }
        }
        Column {
            anchors.left: artwork.right
            anchors.leftMargin: PlayerTheme.rowGap
            anchors.right: handle.left
            anchors.rightMargin: PlayerTheme.rowGap
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppTheme.spaceXxs
            Text {
                width: parent.width
                text: tile.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: PlayerTheme.darkTheme.text
                font.family: AppTheme.fontFamily
                font.pixelSize: PlayerTheme.titleSize
            }
            Text {
                width: parent.width
                text: tile.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: PlayerTheme.darkTheme.subtitle
                font.family: AppTheme.fontFamily
                font.pixelSize: PlayerTheme.subtitleSize
            }
        }
        // The grip: a vertical drag moves the row to another place.
        Item {
            id: handle
            objectName: "queueGrip"
            anchors.right: parent.right
            anchors.rightMargin: PlayerTheme.rowSideInset
            anchors.verticalCenter: parent.verticalCenter
            width: local.gripWidth
            height: parent.height
            AdaptiveIcon {
                anchors.centerIn: parent
                name: "drag_handle"
                size: AppTheme.iconSize
                color: PlayerTheme.darkTheme.subtitle
            }
        }
        TapHandler {
            id: tap
            onTapped: tile.list.queue.play(tile.identity)
        }
    }

    // The grip's drag: a mouse area rather than a drag handler, which keeps
    // the list from taking the drag over as a flick; it lies over the grip
    // but outside the row that moves, so the pointer's place stays in one
    // frame.
    MouseArea {
        id: grip
        objectName: "queueGripArea"
        anchors.right: parent.right
        anchors.rightMargin: PlayerTheme.rowSideInset
        width: handle.width
        height: parent.height
        z: 3
        preventStealing: true
        cursorShape: Qt.SizeVerCursor
        property real startY: 0
        property real translation: 0
        property bool dragging: false
        function finish() {
            if (dragging)
                tile.list.finishDrag()
            dragging = false
            translation = 0
        }
        onPressed: mouse => {
            startY = mapToItem(tile.list, mouse.x, mouse.y).y
            translation = 0
            dragging = false
        }
        onPositionChanged: mouse => {
            const y = mapToItem(tile.list, mouse.x, mouse.y).y
            if (!dragging && Math.abs(y - startY) < Qt.styleHints.startDragDistance)
                return
            if (!dragging) {
                dragging = true
                tile.list.dragged = tile.identity
                tile.list.dragFrom = tile.index
            }
            translation = y - startY
            tile.list.dragMoved(y)
        }
        onReleased: finish()
        onCanceled: {
            dragging = false
            translation = 0
            tile.list.cancelDrag()
        }
    }

    DragHandler {
        id: swipe
        target: null
        yAxis.enabled: false
        grabPermissions: PointerHandler.CanTakeOverFromItems | PointerHandler.CanTakeOverFromHandlersOfDifferentType
        onActiveChanged: {
            if (active)
                return
            if (Math.abs(tile.offset) > tile.width * tile.dismissShare)
                tile.dismiss()
            else
                tile.slideBack()
        }
        onTranslationChanged: {
            if (active)
                tile.offset = tile.direction > 0 ? Math.min(0, translation.x) : Math.max(0, translation.x)
        }
    }
    NumberAnimation {
        id: slide
        property bool dismissing: false
        target: tile
        property: "offset"
        duration: 150
        easing.type: Easing.OutCubic
        onFinished: {
            if (dismissing) {
                dismissing = false
                // A removal that fails leaves the row: it slides back in.
                if (!tile.list.queue.remove(tile.identity))
                    Qt.callLater(tile.slideBack)
            }
        }
    }
}
