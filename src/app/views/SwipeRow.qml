import QtQuick
import Tunora.L10n

// A list row that can be swiped open from its trailing edge (the right, or
// the left when mirrored) to reveal one red action, "Remove" unless told
// otherwise. A mouse drag opens it as a touch swipe does; released past half
// the action's width it stays open, otherwise it closes. A tap on the open
// row closes it; the Delete key on the focused row asks at once.
//
// The row's `key` (the song, record or playlist row it shows) is captured
// when the swipe opens and is what removeRequested() hands on, so a list
// that re-sorts while its confirm sheet is open still removes the row the
// user swiped. The row never removes anything itself.
Item {
    id: row
    objectName: "swipeRow"

    // The row's content, laid out to the row's width; the row takes its
    // height from the content's implicit height.
    default property alias content: body.data
    property var key
    property string actionText: S.Remove
    property real actionWidth: 80
    property bool swipeEnabled: true

    // The content's slide towards the leading edge, 0 when closed.
    property real offset: 0
    readonly property bool open: offset >= actionWidth / 2
    property var openedKey
    // The offset when the drag began.
    property real dragStart: 0
    readonly property int direction: LayoutMirroring.enabled ? -1 : 1

    signal removeRequested(var key)

    // Settle closed, settle open, and hand on the key. Signals with their
    // handlers rather than functions: a function costs every row script
    // objects of its own as the row is made.
    signal close()
    signal openFully()
    signal ask()
    onClose: {
        settle.to = 0
        settle.restart()
    }
    onOpenFully: {
        settle.to = actionWidth
        settle.restart()
    }
    onAsk: {
        const captured = offset > 0 || settle.running ? openedKey : key
        close()
        removeRequested(captured)
    }

    implicitWidth: body.childrenRect.width
    implicitHeight: body.childrenRect.height
    clip: true

    Keys.onDeletePressed: event => {
        if (!swipeEnabled) {
            event.accepted = false
            return
        }
        openedKey = key
        ask()
    }

    // The action, made while the row is open only.
    Loader {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: row.actionWidth
        active: row.offset > 0
        sourceComponent: Rectangle {
            objectName: "swipeAction"
            color: AppTheme.error
            Text {
                anchors.centerIn: parent
                width: parent.width - 8
                horizontalAlignment: Text.AlignHCenter
                text: row.actionText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 18
            }
            TapHandler {
                enabled: row.open
                onTapped: row.ask()
            }
        }
    }

    Item {
        id: body
        width: row.width
        height: row.height
        x: -row.offset * row.direction
    }

    // Over the content while open: a tap closes the row instead of acting on
    // the content.
    MouseArea {
        anchors.fill: body
        enabled: row.offset > 0
        visible: enabled
        onClicked: row.close()
    }

    DragHandler {
        id: drag
        target: null
        enabled: row.swipeEnabled
        yAxis.enabled: false
        onActiveChanged: {
            if (active) {
                settle.stop()
                row.dragStart = row.offset
                if (row.dragStart === 0)
                    row.openedKey = row.key
            } else if (row.offset >= row.actionWidth / 2) {
                row.openFully()
            } else {
                row.close()
            }
        }
        onTranslationChanged: {
            if (active)
                row.offset = Math.max(0, Math.min(row.width, row.dragStart - translation.x * row.direction))
        }
    }

    NumberAnimation {
        id: settle
        target: row
        property: "offset"
        duration: 150
        easing.type: Easing.OutCubic
    }
}
