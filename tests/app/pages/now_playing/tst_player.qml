import QtQuick
import QtTest
import Tunora.App
import Tunora.State
import Tunora.Views
import Tunora.Testing

// The now-playing page over the real playback service and a recording fake
// of the audio player.
Item {
    id: root
    width: 1000
    height: 700

    FakePlayback { id: playback }

    Component {
        id: pageComponent
        PlayerPage { width: 1000; height: 700 }
    }

    Component {
        id: pageWithVideoId
        PlayerPage { width: 1000; height: 700; extra: "v" }
    }

    TestCase {
        name: "PlayerPageWithAVideoId"
        when: windowShown

        function cleanup() { playback.stop() }

        function test_showsTheRingUntilTheSongIsHandedOver() {
            playback.start()
            playback.offerClient(true)
            const page = createTemporaryObject(pageWithVideoId, root)
            compare(page.waiting, true)
            verify(findChild(page, "nowPlayingLoading").visible)
            tryCompare(page, "songLoaded", true, 5000)
            tryCompare(findChild(page, "nowPlayingTitle"), "text", "Found song", 5000)
            verify(findChild(page, "nowPlayingTitle").visible)
        }

        function test_aSongThatCannotBeFoundOffersTheWayOut() {
            playback.start()
            playback.offerClient(false)
            const page = createTemporaryObject(pageWithVideoId, root)
            tryCompare(page, "songFailed", true)
            compare(page.waiting, true)
            verify(findChild(page, "nowPlayingFailedClose").visible)
        }
    }

    TestCase {
        name: "PlayerPage"
        when: windowShown
        property var page

        function init() {
            playback.start()
            page = createTemporaryObject(pageComponent, root)
        }
        function cleanup() { playback.stop() }

        function test_showsTheCurrentSong() {
            // Nothing of the controls while no song is current.
            compare(findChild(page, "nowPlayingTitle").visible, false)
            playback.queue(["a", "b"], 1)
            const title = findChild(page, "nowPlayingTitle")
            tryCompare(title, "text", "Song b")
            verify(title.visible)
            compare(page.objectName, "nowPlayingPage")
            verify(findChild(page, "nowPlayingMore") !== null)
        }

        function test_theButtonFollowsTheButtonState() {
            playback.queue(["a"])
            const button = findChild(page, "playPauseButton")
            const cases = [
                { processing: "loading", playing: false, loading: true },
                { processing: "ready", playing: true, loading: false, icon: AdaptiveIcons.pause },
                { processing: "ready", playing: false, loading: false, icon: AdaptiveIcons.play },
                { processing: "buffering", playing: true, loading: true },
            ]
            for (const c of cases) {
                playback.setState(c.processing, c.playing)
                tryCompare(button, "loading", c.loading, 2000, c.processing)
                if (!c.loading)
                    compare(button.iconName, c.icon, c.processing)
            }
        }

        // A paused song's page draws nothing: the background stands still
        // while paused, and moves while playing or loading.
        function test_theBackgroundStandsStillWhilePaused() {
            playback.queue(["a"])
            const background = findChild(page, "nowPlayingBackground")
            const cases = [
                { processing: "ready", playing: true, still: false },
                { processing: "ready", playing: false, still: true },
                { processing: "buffering", playing: true, still: false },
                { processing: "ready", playing: false, still: true },
                { processing: "loading", playing: false, still: false },
            ]
            for (const c of cases) {
                playback.setState(c.processing, c.playing)
                tryCompare(background, "motionPaused", c.still, 2000, c.processing + " " + c.playing)
                compare(background.moving, !c.still, c.processing + " " + c.playing)
            }
        }

        function test_playPauseDecidesByTheStateItShows() {
            playback.queue(["a"])
            const button = findChild(page, "playPauseButton")
            playback.setState("ready", true)
            tryCompare(button, "showsPause", true)
            mouseClick(button)
            compare(playback.takeCalls(), ["pause"])
            playback.setState("ready", false)
            tryCompare(button, "showsPause", false)
            mouseClick(button)
            compare(playback.takeCalls(), ["play"])
            playback.setState("loading", false)
            tryCompare(button, "loading", true)
            mouseClick(button)
            compare(playback.takeCalls(), [])
        }

        function test_theSeekBarFollowsProgressAndSeeks() {
            playback.queue(["a"])
            playback.setProgress(30000, 60000, 200000)
            const bar = findChild(page, "seekBar")
            tryCompare(bar, "value", 30000)
            compare(bar.from, 0)
            compare(bar.to, 200000)
            compare(bar.buffered, 60000)
            compare(findChild(page, "seekBarTotal").text, "3:20")
            compare(findChild(page, "seekBarPosition").text, "0:30")
            playback.takeCalls()
            // A click at three quarters of the track seeks there.
            mouseClick(bar, bar.leftPadding + bar.availableWidth * 0.75, bar.height / 2)
            const calls = playback.takeCalls()
            compare(calls.length, 1)
            const target = Number(calls[0].split(" ")[1])
            verify(Math.abs(target - 150000) < 2000, calls[0])
            tryCompare(bar, "value", target)
        }

        // The focused bar's keys seek as a slider's do: the arrows by 5 s,
        // the Page keys by a tenth of the song, Home and End to its ends;
        // presses in a row add up before the player reports back.
        function test_theSeekBarsKeysSeek() {
            playback.queue(["a"])
            playback.setProgress(30000, 60000, 200000)
            const bar = findChild(page, "seekBar")
            tryCompare(bar, "value", 30000)
            bar.forceActiveFocus(Qt.TabFocusReason)
            verify(bar.activeFocus)
            playback.takeCalls()
            const steps = [
                { key: Qt.Key_Right, to: 35000 },
                { key: Qt.Key_Right, to: 40000 },
                { key: Qt.Key_Left, to: 35000 },
                { key: Qt.Key_Up, to: 40000 },
                { key: Qt.Key_Down, to: 35000 },
                { key: Qt.Key_PageUp, to: 55000 },
                { key: Qt.Key_PageDown, to: 35000 },
                { key: Qt.Key_Home, to: 0 },
                { key: Qt.Key_Left, to: 0 },
                { key: Qt.Key_End, to: 200000 },
                { key: Qt.Key_Right, to: 200000 },
            ]
            for (const step of steps) {
                keyClick(step.key)
                const calls = playback.takeCalls()
                compare(calls.length, 1, "key " + step.key + ": " + calls)
                compare(Number(calls[0].split(" ")[1]), step.to, "key " + step.key)
                compare(bar.value, step.to)
            }
            // The player's report of where it went is shown.
            playback.setProgress(12000, 60000, 200000)
            tryCompare(bar, "value", 12000)
            keyClick(Qt.Key_Right)
            compare(Number(playback.takeCalls()[0].split(" ")[1]), 17000)
        }

        // The played and loaded bars and the thumb stand on whole pixels,
        // so a report that moves them less than a pixel leaves them be.
        function test_theSeekBarMovesInWholePixels() {
            playback.queue(["a"])
            const bar = findChild(page, "seekBar")
            const total = 200000
            const track = bar.background.width
            verify(track > 100, "track " + track)
            // Two positions a fifth of a pixel apart, a tenth past a pixel.
            const first = Math.round((40.1 / track) * total)
            const second = Math.round((40.3 / track) * total)
            playback.setProgress(first, first + 33333, total)
            tryCompare(bar, "value", first)
            const bars = bar.background.children
            const played = bars[2]
            const loaded = bars[1]
            for (const item of [played, loaded, bar.handle]) {
                compare(item.width, Math.round(item.width))
                compare(item.x, Math.round(item.x))
            }
            compare(played.width, 40)
            const thumbAt = bar.handle.x
            playback.setProgress(second, first + 33333, total)
            tryCompare(bar, "value", second)
            compare(played.width, 40)
            compare(bar.handle.x, thumbAt)
        }

        function test_skipAndLoopButtons() {
            playback.queue(["a", "b"], 0)
            mouseClick(findChild(page, "nextButton"))
            tryCompare(findChild(page, "nowPlayingTitle"), "text", "Song b")
            mouseClick(findChild(page, "previousButton"))
            tryCompare(findChild(page, "nowPlayingTitle"), "text", "Song a")
            const loop = findChild(page, "loopButton")
            const shown = [[AdaptiveIcons.repeat_all, 1], [AdaptiveIcons.repeat_one, 1], [AdaptiveIcons.repeat_all, 0.7]]
            for (const [icon, alpha] of shown) {
                mouseClick(loop)
                compare(loop.iconName, icon)
                fuzzyCompare(loop.color.a, alpha, 0.01)
            }
            const calls = playback.takeCalls()
            verify(calls.includes("loop all") && calls.includes("loop one") && calls.includes("loop off"), calls)
        }

        function test_theHeartStoresAndDeletesTheFavourite() {
            playback.queue(["a"])
            const heart = findChild(page, "nowPlayingFavourite")
            tryCompare(heart, "iconName", AdaptiveIcons.heart)
            mouseClick(heart)
            tryCompare(heart, "iconName", AdaptiveIcons.heart_fill)
            const keys = playback.favouriteKeys("a")
            verify(keys.includes("videoId") && keys.includes("title") && keys.includes("createdAt"), keys)
            mouseClick(heart)
            tryCompare(heart, "iconName", AdaptiveIcons.heart)
            compare(playback.favouriteKeys("a"), [])
        }

        function test_layoutByWidth() {
            playback.queue(["a"])
            page.width = 800
            compare(page.wide, false)
            page.width = 801
            compare(page.wide, true)
            verify(findChild(page, "nowPlayingLyrics").visible)
            page.width = 1000
        }

        // Right to left, the title and subtitle stand at the right, whatever
        // their script; a title that scrolls starts from its own beginning.
        function test_theTextsTakeTheLayoutsSide() {
            playback.queue(["a"])
            const title = findChild(page, "nowPlayingTitle")
            const subtitle = findChild(page, "nowPlayingSubtitle")
            tryCompare(title, "text", "Song a")
            const rightEdge = () => title.label.mapToItem(title, title.label.implicitWidth, 0).x
            compare(title.label.mapToItem(title, 0, 0).x, 0)
            compare(subtitle.effectiveHorizontalAlignment, Text.AlignLeft)
            page.LayoutMirroring.enabled = true
            page.LayoutMirroring.childrenInherit = true
            compare(rightEdge(), title.width)
            compare(subtitle.effectiveHorizontalAlignment, Text.AlignRight)
            page.width = 260
            title.text = "A very long title that cannot fit in this narrow page at all"
            verify(title.overflowing)
            page.width = 1000
            title.text = "Song a"
            tryCompare(title, "overflowing", false)
            compare(rightEdge(), title.width)
            page.LayoutMirroring.enabled = false
            compare(title.label.mapToItem(title, 0, 0).x, 0)
        }

        // The drawer's title is the catalogue's, and its close button
        // closes it, giving the focus back to the queue button.
        function test_theDrawerHasATitleAndACloseButton() {
            playback.offerPlayer()
            playback.queue(["a", "b"])
            tryCompare(findChild(page, "nowPlayingTitle"), "text", "Song a")
            const button = findChild(page, "nowPlayingQueue")
            mouseClick(button)
            let title = null
            tryVerify(() => (title = findChild(page, "queueDrawerTitle")) !== null && title.visible)
            compare(title.text, "Next Up")
            verify(title.width > 40, "title width " + title.width)
            verify(title.contentWidth > 20, "title content " + title.contentWidth)
            compare(title.color, Qt.color("#ffffff"))
            const close = findChild(page, "queueDrawerClose")
            verify(close.visible && close.width > 0)
            compare(close.contentItem.name, "close")
            tryVerify(() => findChild(page, "queueList") !== null && findChild(page, "queueList").count === 2)
            mouseClick(close)
            tryVerify(() => findChild(page, "queueList") === null)
            verify(button.activeFocus)
        }

        // A drag by a row's grip that the pointer is taken from (the
        // drawer closes, another item takes the grab) ends with nothing
        // dragged and the edge scrolling stopped.
        function test_aCancelledDragStopsTheEdgeScroll() {
            playback.offerPlayer()
            playback.queue(["a", "b", "c"])
            tryCompare(findChild(page, "nowPlayingTitle"), "text", "Song a")
            mouseClick(findChild(page, "nowPlayingQueue"))
            let list = null
            tryVerify(() => (list = findChild(page, "queueList")) !== null && list.count === 3)
            const grip = findChild(list, "queueGripArea")
            verify(grip !== null)
            mousePress(grip, grip.width / 2, grip.height / 2)
            for (let step = 1; step <= 6; ++step)
                mouseMove(grip, grip.width / 2, grip.height / 2 + step * 8)
            verify(list.dragged.length > 0)
            // Near the top edge: the list scrolls itself.
            list.dragMoved(4)
            verify(list.autoScrolling)
            grip.canceled()
            compare(list.dragged, "")
            compare(list.drop, -1)
            verify(!list.autoScrolling)
            mouseRelease(grip, grip.width / 2, grip.height / 2)
        }

        // Nothing of the page moves while its window is minimised: the
        // title's marquee stops and goes on once the window is back.
        function test_theMarqueeHoldsWhileTheWindowIsMinimised() {
            playback.queue(["a"])
            tryCompare(findChild(page, "nowPlayingTitle"), "text", "Song a")
            // The narrow layout's title, the one shown at this width.
            page.width = 260
            const title = findChild(page, "nowPlayingTitle")
            verify(title.visible)
            title.text = "A very long title that cannot fit in this narrow page at all"
            tryVerify(() => title.scrolling)
            const window = page.Window.window
            window.showMinimized()
            tryCompare(window, "visibility", Window.Minimized)
            verify(!title.scrolling)
            verify(!findChild(page, "nowPlayingBackground").moving)
            window.showNormal()
            tryVerify(() => title.scrolling)
            page.width = 1000
        }

        function test_aTitleTooLongScrolls() {
            playback.queue(["a"])
            const title = findChild(page, "nowPlayingTitle")
            tryCompare(title, "text", "Song a")
            compare(title.overflowing, false)
            page.width = 260
            title.text = "A very long title that cannot fit in this narrow page at all"
            verify(title.overflowing)
            page.width = 1000
        }
    }
}
