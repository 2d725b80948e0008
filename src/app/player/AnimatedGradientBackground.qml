import QtQuick
import QtQuick.Window
import Tunora.Views

// The now-playing page's moving background (GradientBackground): one
// circuit of the blobs per `duration`, a new colour list faded in over
// PlayerTheme.backgroundFade, both stepped by the item's own timer. The
// motion holds while the view is hidden or its window shows nothing
// (minimised, hidden or covered: WindowWatch), so nothing repaints a window
// no one sees, and while `held` (the page holds it while
// the song is paused): every step of the motion repaints the whole window,
// which on the software scene graph is the page's largest cost.
GradientBackground {
    id: background
    objectName: "animatedGradientBackground"
    property int duration: PlayerTheme.backgroundCycle
    property bool held: false
    readonly property bool moving: visible && !held && WindowWatch.seen

    cycle: duration
    fadeDuration: PlayerTheme.backgroundFade
    running: moving
    readonly property bool motionPaused: !running
}
