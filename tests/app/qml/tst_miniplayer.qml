import QtQuick
import QtTest
import Tunora.App
import Tunora.State
import Tunora.Views
import Tunora.Testing

// The mini player over the real playback service and a recording fake of
// the audio player.
Item {
    id: root
    width: 800
    height: 600

    FakePlayback { id: playback }

    AppShell {
        id: shell
        anchors.fill: parent
    }

    TestCase {
        name: "MiniPlayer"
        when: windowShown

        function init() {
            Router.go("/")
            playback.start()
        }
        function cleanup() { playback.stop() }

        function bar() { return findChild(shell, "miniPlayer") }

        function test_showsOnlyWhileASongIsCurrent() {
            compare(bar().visible, false)
            compare(bar().height, 0)
            playback.queue(["a", "b"], 1)
            tryCompare(bar(), "visible", true)
            verify(bar().height > 40)
            compare(findChild(shell, "miniPlayerTitle").text, "Song b")
            playback.clear()
            tryCompare(bar(), "visible", false)
            compare(bar().height, 0)
        }

        function test_isAtMost500WideAtTheBottomCentre() {
            playback.queue(["a"])
            tryCompare(bar(), "visible", true)
            const pill = findChild(shell, "miniPlayerOpen").parent
            compare(pill.width, 500)
            compare(bar().width, 500)
            const centre = pill.mapToItem(shell, pill.width / 2, pill.height)
            fuzzyCompare(centre.x, shell.width / 2, 1)
            fuzzyCompare(centre.y, shell.height - 10, 1)
        }

        // The texts take the layout's side whatever their script: a Latin
        // title sits on the right in a mirrored layout.
        function test_theTextsTakeTheLayoutsSide() {
            playback.queue(["a"])
            tryCompare(bar(), "visible", true)
            const title = findChild(shell, "miniPlayerTitle")
            const subtitle = findChild(shell, "miniPlayerSubtitle")
            compare(title.effectiveHorizontalAlignment, Text.AlignLeft)
            shell.LayoutMirroring.enabled = true
            shell.LayoutMirroring.childrenInherit = true
            compare(title.effectiveHorizontalAlignment, Text.AlignRight)
            compare(subtitle.effectiveHorizontalAlignment, Text.AlignRight)
            shell.LayoutMirroring.enabled = false
        }

        function test_playPauseFollowsThePlayersOwnFlag() {
            playback.queue(["a"])
            playback.setState("ready", false)
            const button = findChild(shell, "miniPlayerPlayPause")
            tryCompare(button, "iconName", AdaptiveIcons.play)
            mouseClick(button)
            compare(playback.takeCalls(), ["play"])
            tryCompare(button, "iconName", AdaptiveIcons.pause)
            mouseClick(button)
            compare(playback.takeCalls(), ["pause"])
            tryCompare(button, "iconName", AdaptiveIcons.play)
        }

        function test_loadingShowsARingAndTakesNoTap() {
            playback.queue(["a"])
            playback.setState("loading", false)
            const button = findChild(shell, "miniPlayerPlayPause")
            tryCompare(button, "enabled", false)
            mouseClick(button)
            compare(playback.takeCalls(), [])
        }

        function test_skipButtonsMoveThroughTheQueue() {
            playback.queue(["a", "b"], 0)
            tryCompare(bar(), "visible", true)
            mouseClick(findChild(shell, "miniPlayerNext"))
            tryCompare(findChild(shell, "miniPlayerTitle"), "text", "Song b")
            mouseClick(findChild(shell, "miniPlayerPrevious"))
            tryCompare(findChild(shell, "miniPlayerTitle"), "text", "Song a")
        }

        function test_aTapOnTheBarOpensThePlayerAndAButtonDoesNot() {
            playback.queue(["a"])
            playback.setState("ready", true)
            tryCompare(bar(), "visible", true)
            mouseClick(findChild(shell, "miniPlayerPlayPause"))
            compare(Router.playerOpen, false)
            // Anywhere on the bar but its buttons.
            mouseClick(bar(), bar().width * 0.3, 10)
            compare(Router.playerOpen, true)
            compare(Router.location(), "/player")
        }

        function test_narrowWindowsGiveTheBarTheirWidth() {
            root.width = 420
            playback.queue(["a"])
            tryCompare(bar(), "visible", true)
            const pill = findChild(shell, "miniPlayerOpen").parent
            compare(pill.width, 420)
            // Above the navigation bar.
            const bottom = pill.mapToItem(shell, 0, pill.height).y
            fuzzyCompare(bottom, shell.height - shell.barHeight - 10, 1)
            root.width = 800
        }
    }
}
