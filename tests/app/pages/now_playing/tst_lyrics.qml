import QtQuick
import QtTest
import Tunora.App

// The synced lyrics' following: the current line by position, the user's
// drag holding the following until the resume timer (driven here as a
// clock would) fires, the glide back, a second drag cancelling the return,
// the glide's whole-pixel steps, a tap seeking, a hidden view that does
// not follow, and no glow pulse where the glow is not drawn.
Item {
    id: root
    width: 600
    height: 600

    QtObject {
        id: fake
        property var lines: {
            const list = []
            for (let i = 0; i < 40; ++i)
                list.push("Line " + i)
            return list
        }
        property var seeks: []
        function lineAt(ms) { return Math.max(0, Math.min(39, Math.floor(ms / 2000))) }
        function timeOf(index) { return index >= 0 && index < 40 ? index * 2000 : 0 }
        function seekToLine(index) { seeks.push(index) }
    }

    // Lines from 0:03, one every 2 s.
    QtObject {
        id: lateFake
        property var lines: ["First", "Second", "Third"]
        function lineAt(ms) { return Math.max(0, Math.min(2, Math.floor((ms - 3000) / 2000))) }
        function timeOf(index) { return 3000 + index * 2000 }
        function seekToLine(index) {}
    }

    Component {
        id: viewComponent
        SyncedLyrics { width: 600; height: 600; lyrics: fake }
    }

    TestCase {
        name: "SyncedLyrics"
        when: windowShown

        function following(view) {
            view.position = 20000
            tryCompare(view, "current", 10)
            verify(view.glide.running)
            compare(view.glide.duration, 700)
            view.glide.complete()
            return view.contentY
        }
        function drag(view) {
            mouseDrag(view, 300, 300, 0, 220, Qt.LeftButton, Qt.NoModifier, 20)
            verify(view.userScrolling)
            tryCompare(view, "moving", false)
        }

        function test_aDragHoldsTheListThenItGlidesBack() {
            const view = createTemporaryObject(viewComponent, root)
            const followed = following(view)
            drag(view)
            const left = view.contentY
            verify(left !== followed)
            verify(view.resumeTimer.running)
            compare(view.resumeTimer.interval, 1500)
            // The current line still changes, the list stays where it was left.
            view.position = 22000
            compare(view.current, 11)
            verify(!view.glide.running)
            compare(view.contentY, left)
            // 1.5 s after the rest: back to the current line, in 0.7 s.
            view.resumeTimer.stop()
            view.resumeTimer.triggered()
            verify(!view.userScrolling)
            verify(view.glide.running)
            compare(view.glide.duration, 700)
            compare(view.glide.from, left)
            view.glide.complete()
            verify(Math.abs(view.contentY - left) > 1)
        }

        // On its way the list stands on whole pixels; at the end, exactly
        // where the glide aims.
        function test_theGlideMovesInWholePixelsAndEndsOnItsAim() {
            const view = createTemporaryObject(viewComponent, root)
            view.position = 20000
            tryCompare(view, "current", 10)
            verify(view.glide.running)
            view.glide.pause()
            const aim = view.glide.to
            for (const along of [0.3, 0.5, 0.93]) {
                view.glideY = view.glide.from + (aim - view.glide.from) * along + 0.37
                compare(view.contentY, Math.round(view.glideY))
            }
            view.glide.resume()
            view.glide.complete()
            compare(view.contentY, aim)
            // Once the glide is over its value no longer moves the list.
            view.glideY = aim + 40
            compare(view.contentY, aim)
        }

        function test_aSecondDragCancelsThePendingReturn() {
            const view = createTemporaryObject(viewComponent, root)
            following(view)
            drag(view)
            verify(view.resumeTimer.running)
            // Within the 1.5 s: the pending return goes, a new wait starts
            // only once this drag comes to rest.
            mousePress(view, 300, 300)
            mouseMove(view, 300, 340)
            mouseMove(view, 300, 380)
            verify(view.userScrolling)
            verify(!view.resumeTimer.running)
            mouseRelease(view, 300, 380)
            tryCompare(view, "moving", false)
            verify(view.resumeTimer.running)
            verify(view.userScrolling)
        }

        function test_aTapSeeksToTheLine() {
            const view = createTemporaryObject(viewComponent, root)
            following(view)
            fake.seeks = []
            const row = findChild(view, "lyricLine12")
            verify(row !== null)
            const at = row.mapToItem(view, row.width / 2, row.height / 2)
            mouseClick(view, at.x, at.y)
            compare(fake.seeks, [12])
            verify(view.glide.running)
            // It becomes current only when the player reports the position.
            compare(view.current, 10)
        }

        // Paused, the player reports a tapped line's time a little short of
        // it: the tapped line is the current one all the same; reports from
        // before the seek landed change nothing, and the ordinary rule takes
        // over once the line is reached or left.
        function test_aTapHighlightsTheTappedLineWhenTheSeekLandsShort() {
            const view = createTemporaryObject(viewComponent, root)
            following(view)
            const row = findChild(view, "lyricLine12")
            const at = row.mapToItem(view, row.width / 2, row.height / 2)
            mouseClick(view, at.x, at.y)
            const steps = [
                { position: 20100, current: 10 },  // from before the seek
                { position: 23999, current: 12 },  // landed a millisecond short
                { position: 23999, current: 12 },
                { position: 24500, current: 12 },
                { position: 23500, current: 11 },  // reached: the plain rule
                { position: 30000, current: 15 },
            ]
            for (const step of steps) {
                view.position = step.position
                compare(view.current, step.current, "at " + step.position)
            }
            // A seek that lands and then goes elsewhere lets the line go.
            view.glide.complete()
            const other = findChild(view, "lyricLine17")
            const there = other.mapToItem(view, other.width / 2, other.height / 2)
            fake.seeks = []
            mouseClick(view, there.x, there.y)
            compare(fake.seeks, [17])
            view.position = 33990
            compare(view.current, 17)
            view.position = 10000
            compare(view.current, 5)
            view.position = 33990
            compare(view.current, 16)
        }

        // Before the first line's time no line is drawn as current.
        function test_theFirstLineWaitsForItsTime() {
            const view = createTemporaryObject(viewComponent, root, { lyrics: lateFake })
            const first = () => findChild(view, "lyricLine0")
            tryVerify(() => first() !== null)
            for (const step of [{ position: 0, current: false }, { position: 2999, current: false },
                                { position: 3000, current: true }, { position: 4999, current: true },
                                { position: 5000, current: false }]) {
                view.position = step.position
                compare(first().isCurrent, step.current, "at " + step.position)
            }
            compare(view.current, 1)
        }

        // A turn of the wheel scrolls the list and holds the following as a
        // drag does: the current line changes, the list stays, and the wait
        // to return starts.
        function test_theWheelScrollsAndHoldsTheFollowing() {
            const view = createTemporaryObject(viewComponent, root)
            const followed = following(view)
            mouseWheel(view, 300, 300, 0, -120)
            verify(view.contentY > followed, "the wheel did not scroll: " + view.contentY)
            verify(view.userScrolling)
            verify(view.resumeTimer.running)
            const left = view.contentY
            mouseWheel(view, 300, 300, 0, 240)
            verify(view.contentY < left)
            const now = view.contentY
            view.position = 22000
            compare(view.current, 11)
            verify(!view.glide.running)
            compare(view.contentY, now)
            view.resumeTimer.stop()
            view.resumeTimer.triggered()
            verify(view.glide.running)
        }

        function test_aHiddenViewDoesNotFollow() {
            const view = createTemporaryObject(viewComponent, root)
            following(view)
            view.active = false
            view.position = 30000
            compare(view.current, 10)
            view.active = true
            compare(view.current, 15)
        }

        // These tests draw with the software scene graph, where shader
        // effects do not draw: no glow, and no pulse ticking the loop.
        function test_theGlowPulsesOnlyWhereItIsDrawn() {
            const view = createTemporaryObject(viewComponent, root)
            following(view)
            compare(view.glowDrawn, false)
            compare(view.glowPulse.running, false)
            view.active = false
            view.active = true
            compare(view.glowPulse.running, false)
        }
    }
}
