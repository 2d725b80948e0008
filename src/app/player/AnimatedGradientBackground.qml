import QtQuick
import QtQuick.Window
import Tunora.Views

// The now-playing page's moving background (GradientBackground): one
// circuit of the blobs per `duration`, a new colour list faded in over
// PlayerTheme.backgroundFade. The motion holds while the view is hidden or
// the window minimised, so nothing repaints a window no one sees, and while
// `held` (the page holds it while the song is paused): every step of the
// motion repaints the whole window, which on the software scene graph
// costs most of a core.
GradientBackground {
    id: background
    objectName: "animatedGradientBackground"
    property int duration: PlayerTheme.backgroundCycle
    property bool held: false
    readonly property bool moving: visible && !held && Window.window !== null
                                   && Window.window.visibility !== Window.Minimized
                                   && Window.window.visibility !== Window.Hidden

    NumberAnimation on phase {
        id: motion
        from: 0
        to: 1
        duration: background.duration
        loops: Animation.Infinite
        running: true
        paused: !background.moving
    }
    NumberAnimation {
        id: colourFade
        target: background
        property: "fade"
        from: 0
        to: 1
        duration: PlayerTheme.backgroundFade
    }
    onFadeRequested: colourFade.restart()
    readonly property alias motionRunning: motion.running
    readonly property bool motionPaused: motion.paused
}
