import QtQuick
import Tunora.Views
import Qt5Compat.GraphicalEffects

// Time-synced lyrics: one row per line, the current one larger, white and
// glowing. The list follows the current line (its row's top brought to the
// middle in `followDuration`), a tap on a line seeks the player to it, and
// the user's own scrolling (drag, flick or wheel) stops the following until
// `resumeDelay` after it has come to rest.
//
// `lyrics` is the panel's model: its `lines`, lineAt(ms) and
// seekToLine(index). While `active` is false (the panel laid out hidden)
// the view neither follows nor glows.
ListView {
    id: view
    objectName: "syncedLyrics"
    property var lyrics
    property real position: 0
    property bool active: true
    property int current: 0
    property bool userScrolling: false
    readonly property int resumeDelay: PlayerTheme.resumeDelay
    readonly property int followDuration: PlayerTheme.follow
    // The glow value, between PlayerTheme.glowLow and glowHigh.
    property real glow: PlayerTheme.glowLow
    // Exposed so that a test can drive them as a clock would.
    readonly property alias resumeTimer: resumeWait
    readonly property alias glide: glideAnimation
    readonly property alias glowPulse: glowAnimation
    // The glow is drawn only where shader effects draw; elsewhere its pulse
    // would tick the loop every frame for nothing.
    readonly property bool glowDrawn: GraphicsInfo.api !== GraphicsInfo.Software
    // Set while the view moves itself: such moves are not the user's.
    property bool selfMoving: false
    // The line a tap sought to, until the player's position has reached it
    // (-1: none). A seek lands on the line's time or a little short of it
    // (the player reports whole milliseconds below the exact time), which
    // the plain rule would count as the line before; a report that short is
    // the tapped line's. Stale reports from before the seek landed leave it.
    property int tapped: -1
    property bool tapLanded: false
    readonly property int tapTolerance: 1000
    // Whether the song has reached the first line: before its time no line
    // is drawn as current.
    readonly property bool begun: !!lyrics && count > 0 && position >= lyrics.timeOf(0)

    model: lyrics ? lyrics.lines : []
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Room above the first and under the last line, so that any line can
    // be brought to the middle.
    readonly property real endRoom: (Window.window ? Window.window.height : height) / PlayerTheme.syncedEndRoom
    header: Item { width: view.width; height: view.endRoom }
    footer: Item { width: view.width; height: view.endRoom }
    // A row's text changes size; only the rows near the view are made.
    cacheBuffer: height
    highlightFollowsCurrentItem: false

    onPositionChanged: follow()
    onActiveChanged: follow()
    onLyricsChanged: follow()
    onCountChanged: follow()

    function follow() {
        if (!active || !lyrics)
            return
        let line = lyrics.lineAt(position)
        if (tapped >= 0) {
            const aim = lyrics.timeOf(tapped)
            const shortBy = aim - position
            if (shortBy <= 0 || line > tapped || (tapLanded && shortBy > tapTolerance)) {
                tapped = -1
            } else if (shortBy <= tapTolerance) {
                tapLanded = true
                line = tapped
            }
        }
        if (line !== current) {
            current = line
            scrollTo(current)
        }
    }

    // Brings the top of the row `index` to the middle of the view, unless
    // the user is scrolling: a glide while the window shows it, a jump while
    // it shows nothing (minimised, hidden, covered), so nothing animates for
    // nobody and the current line is in place when it shows again.
    readonly property bool seen: view.WindowWatch.seen
    onSeenChanged: if (seen) scrollTo(current)
    function scrollTo(index) {
        if (userScrolling || !visible || count === 0 || height <= 0)
            return
        const from = contentY
        positionViewAtIndex(index, ListView.Beginning)
        const top = Math.max(originY, contentY - height * 0.5)
        const bottom = Math.max(originY, originY + contentHeight - height)
        const to = Math.min(top, bottom)
        if (!seen) {
            glideAnimation.stop()
            contentY = to
            return
        }
        contentY = from
        glideAnimation.stop()
        glideAnimation.from = from
        glideAnimation.to = to
        selfMoving = true
        glideAnimation.start()
    }

    function seekTo(index) {
        if (!lyrics)
            return
        tapped = index
        tapLanded = false
        lyrics.seekToLine(index)
        scrollTo(index)
    }

    // The user's scrolling: it holds the following while it lasts, and a
    // new rest restarts the wait.
    function userMoved() {
        glideAnimation.stop()
        selfMoving = false
        userScrolling = true
        resumeWait.stop()
    }
    function userRested() {
        resumeWait.restart()
    }

    onMovementStarted: userMoved()
    onMovementEnded: userRested()
    onDraggingChanged: if (dragging) userMoved()

    // The mouse wheel and the touchpad scroll the list here, not through
    // the list's own wheel handling (a handler that has seen the wheel
    // takes it from the list): each turn moves it, holds the following and
    // restarts the wait, as a drag that came to rest does.
    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        target: null
        onWheel: event => {
            const dy = event.pixelDelta.y !== 0 ? event.pixelDelta.y
                                                : event.angleDelta.y / 120 * PlayerTheme.lyricsWheelStep
            view.userMoved()
            const bottom = Math.max(view.originY, view.originY + view.contentHeight - view.height)
            view.contentY = Math.max(view.originY, Math.min(bottom, view.contentY - dy))
            view.userRested()
        }
    }

    Timer {
        id: resumeWait
        interval: view.resumeDelay
        onTriggered: {
            view.userScrolling = false
            view.scrollTo(view.current)
        }
    }

    // The glide runs on its own value, and the list follows it in whole
    // pixels (ending exactly where it aims): an eased glide spends its last
    // part moving less than a pixel a frame, and each such move would
    // repaint the lyrics over the moving background for nothing to see.
    property real glideY: 0
    onGlideYChanged: {
        if (selfMoving)
            contentY = glideY === glideAnimation.to ? glideY : Math.round(glideY)
    }

    NumberAnimation {
        id: glideAnimation
        target: view
        property: "glideY"
        duration: view.followDuration
        easing.type: Easing.OutCubic
        onStopped: view.selfMoving = false
    }

    SequentialAnimation on glow {
        id: glowAnimation
        running: view.glowDrawn && view.active && view.visible && view.count > 0 && view.seen
        loops: Animation.Infinite
        NumberAnimation {
            from: PlayerTheme.glowLow; to: PlayerTheme.glowHigh
            duration: PlayerTheme.glowHalfCycle; easing.type: Easing.InOutQuad
        }
        NumberAnimation {
            from: PlayerTheme.glowHigh; to: PlayerTheme.glowLow
            duration: PlayerTheme.glowHalfCycle; easing.type: Easing.InOutQuad
        }
    }

    delegate: Item {
        id: row
        required property int index
        required property string modelData
        readonly property bool isCurrent: index === view.current && view.begun
        width: view.width
        height: line.implicitHeight + 2 * PlayerTheme.lineEndInset
        objectName: "lyricLine" + index

        // The glow: on the current line only, where shader effects draw.
        Loader {
            anchors.fill: line
            active: row.isCurrent && view.active && view.glowDrawn
            sourceComponent: Item {
                id: glows
                // Three rings, inner to outer, each fainter and wider: white,
                // white, the accent; their alpha follows the glow's pulse.
                readonly property int innerRadius: 15
                readonly property int middleRadius: 30
                readonly property int outerRadius: 50
                readonly property color innerColour: Qt.rgba(1, 1, 1, 0.8 * view.glow)
                readonly property color middleColour: Qt.rgba(1, 1, 1, 0.4 * view.glow)
                readonly property color outerColour: Qt.rgba(PlayerTheme.glowAccent.r, PlayerTheme.glowAccent.g, PlayerTheme.glowAccent.b, 0.3 * view.glow)
                Glow {
                    anchors.fill: parent; source: line; radius: glows.innerRadius; samples: 31; spread: 0.1
                    color: glows.innerColour; transparentBorder: true
                }
                Glow {
                    anchors.fill: parent; source: line; radius: glows.middleRadius; samples: 61
                    color: glows.middleColour; transparentBorder: true
                }
                Glow {
                    anchors.fill: parent; source: line; radius: glows.outerRadius; samples: 64
                    color: glows.outerColour
                    transparentBorder: true
                }
            }
        }
        Text {
            id: line
            x: PlayerTheme.lineSideInset
            y: PlayerTheme.lineEndInset
            width: row.width - 2 * PlayerTheme.lineSideInset
            text: row.modelData
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            lineHeight: PlayerTheme.syncedLineHeight
            font.family: AppTheme.fontFamily
            font.pixelSize: row.isCurrent ? PlayerTheme.currentSize : PlayerTheme.otherSize
            font.weight: row.isCurrent ? Font.Black : Font.DemiBold
            font.letterSpacing: row.isCurrent ? PlayerTheme.currentSpacing : PlayerTheme.otherSpacing
            color: row.isCurrent ? PlayerTheme.lyricsText : PlayerTheme.otherLine
            Behavior on font.pixelSize { enabled: view.seen; NumberAnimation { duration: PlayerTheme.styleChange; easing.type: Easing.OutCubic } }
            Behavior on font.letterSpacing { enabled: view.seen; NumberAnimation { duration: PlayerTheme.styleChange; easing.type: Easing.OutCubic } }
            Behavior on color { enabled: view.seen; ColorAnimation { duration: PlayerTheme.styleChange; easing.type: Easing.OutCubic } }
        }
        TapHandler {
            onTapped: view.seekTo(row.index)
        }
    }
}
