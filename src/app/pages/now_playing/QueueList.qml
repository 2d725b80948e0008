import QtQuick
import Tunora.Views
import Tunora.L10n

// The queue drawer's content: one row per queue entry, the current one
// marked. A tap plays the entry from its start; the grip at a row's end
// drags it to another place (the list scrolls when the row nears its
// edges); a row swiped towards its start (or Delete on it) leaves the
// queue. Ctrl+Up and Ctrl+Down move the focused row by one.
//
// Rows and actions go by the entry's identity (QueueListModel), never by a
// position taken earlier.
ListView {
    id: queueView
    objectName: "queueList"
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: true
    activeFocusOnTab: true
    model: QueueListModel { id: queueModel }
    readonly property alias queue: queueModel

    // The row being dragged, its start row and the drop position (a
    // position in the rows before the drag; count for below the last).
    property string dragged: ""
    property int dragFrom: -1
    property int drop: -1
    // The pointer's height in the view while dragging.
    property real dragPointer: 0
    readonly property bool autoScrolling: autoScroll.running

    function dropAt(viewY) {
        const y = viewY + contentY
        if (count === 0)
            return 0
        let row = indexAt(width / 2, y)
        if (row < 0)
            return y < originY + contentHeight / 2 ? 0 : count
        const item = itemAtIndex(row)
        return item && y > item.y + item.height / 2 ? row + 1 : row
    }
    function dragMoved(pointer) {
        dragPointer = pointer
        drop = dropAt(pointer)
        autoScroll.start()
    }
    function finishDrag() {
        if (dragged.length > 0 && drop >= 0)
            queueModel.move(dragged, drop)
        cancelDrag()
    }
    // Ends a drag without a move (the pointer was taken away): nothing is
    // dragged and the edges scroll no more.
    function cancelDrag() {
        dragged = ""
        dragFrom = -1
        drop = -1
        autoScroll.stop()
    }

    // Near the top or the bottom edge a dragged row scrolls the list, the
    // faster the closer it is.
    Timer {
        id: autoScroll
        interval: 16
        repeat: true
        onTriggered: {
            const zone = PlayerTheme.autoScrollZone
            let speed = 0
            if (queueView.dragPointer < zone)
                speed = -(zone - queueView.dragPointer) / zone
            else if (queueView.dragPointer > queueView.height - zone)
                speed = (queueView.dragPointer - (queueView.height - zone)) / zone
            if (speed === 0)
                return
            const step = speed * PlayerTheme.autoScrollSpeed * interval / 1000
            const bottom = Math.max(queueView.originY, queueView.originY + queueView.contentHeight - queueView.height)
            queueView.contentY = Math.max(queueView.originY, Math.min(bottom, queueView.contentY + step))
            queueView.drop = queueView.dropAt(queueView.dragPointer)
        }
    }

    // The drop position's line.
    Rectangle {
        objectName: "queueDropLine"
        readonly property int thickness: 2
        parent: queueView
        visible: queueView.drop >= 0
        width: queueView.width
        height: thickness
        color: PlayerTheme.dropLine
        z: 3
        y: {
            if (queueView.drop < 0 || queueView.count === 0)
                return 0
            const item = queueView.itemAtIndex(Math.min(queueView.drop, queueView.count - 1))
            if (!item)
                return 0
            return (queueView.drop >= queueView.count ? item.y + item.height : item.y) - queueView.contentY
        }
    }

    delegate: QueueTile {
        id: tile
        width: queueView.width
        list: queueView
        Keys.onPressed: event => {
            if (!(event.modifiers & Qt.ControlModifier))
                return
            if (event.key === Qt.Key_Up && tile.index > 0) {
                queueModel.move(tile.identity, tile.index - 1)
                event.accepted = true
            } else if (event.key === Qt.Key_Down && tile.index < queueView.count - 1) {
                queueModel.move(tile.identity, tile.index + 2)
                event.accepted = true
            }
        }
    }
}
