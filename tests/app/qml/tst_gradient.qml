import QtQuick
import QtTest
import Tunora.App

// The moving background as the page drives it: a colour list (colours or
// their texts, as the page's defaults are) fades in, a list equal to the
// one shown starts nothing, and the motion and its step timer hold while
// the view is hidden or held; a fade steps on while the blobs stand.
Item {
    id: root
    width: 480
    height: 270

    Component {
        id: backgroundComponent
        AnimatedGradientBackground { anchors.fill: parent }
    }

    Component {
        id: underComponent
        Rectangle { anchors.fill: parent }
    }

    Component {
        id: sizedComponent
        AnimatedGradientBackground {}
    }

    TestCase {
        name: "AnimatedGradientBackground"
        when: windowShown

        function test_aColourListFadesIn() {
            const background = createTemporaryObject(backgroundComponent, root)
            const spy = signalSpy.createObject(root, { target: background, signalName: "fadeRequested" })
            background.colors = ["#ff0000"]
            compare(spy.count, 1)
            tryCompare(background, "fade", 1, 3000)
            compare(background.shownColour(0), Qt.color("#ff0000"))
            background.colors = [Qt.color("#00ff00"), "#0000ff"]
            compare(spy.count, 2)
            tryCompare(background, "fade", 1, 3000)
            compare(background.shownColour(0), Qt.color("#00ff00"))
            compare(background.shownColour(1), Qt.color("#0000ff"))
            background.colors = [Qt.color("#00ff00"), Qt.color("#0000ff")]
            background.colors = []
            compare(spy.count, 2)
        }

        function test_theMotionHoldsWhileHidden() {
            const background = createTemporaryObject(backgroundComponent, root)
            verify(background.moving)
            verify(!background.motionPaused)
            background.visible = false
            verify(!background.moving)
            verify(background.motionPaused)
            background.visible = true
            verify(!background.motionPaused)
        }

        // On the software scene graph the picture is made for the item's
        // size: resized, it is the picture of one made at the new size.
        function test_thePictureFollowsTheItemsSize() {
            const background = createTemporaryObject(sizedComponent, root,
                                                     { held: true, width: 200, height: 100 })
            waitForRendering(background)
            for (const size of [{ width: 400, height: 260 }, { width: 90, height: 250 }]) {
                background.width = size.width
                background.height = size.height
                waitForRendering(background)
                const resized = grabImage(background)
                const made = createTemporaryObject(sizedComponent, root,
                                                   { held: true, width: size.width, height: size.height })
                waitForRendering(made)
                const fresh = grabImage(made)
                compare(resized.width, size.width)
                // The default colours: purple at the first blob's centre
                // (a fifth across, two fifths down at the start), not the
                // black under the blobs.
                const blob = Qt.point(Math.round(size.width * 0.2), Math.round(size.height * 0.4))
                verify(fresh.pixel(blob.x, blob.y).b > 0.2, "no picture: " + fresh.pixel(blob.x, blob.y))
                for (let y = 0; y < size.height; y += 7) {
                    for (let x = 0; x < size.width; x += 7) {
                        if (resized.pixel(x, y) !== fresh.pixel(x, y))
                            fail("at " + x + "," + y + " of " + size.width + " by " + size.height
                                 + ": " + resized.pixel(x, y) + " against " + fresh.pixel(x, y))
                    }
                }
                made.destroy()
            }
        }

        // At full opacity the picture hides what lies under it, which the
        // renderer may then leave undrawn; made translucent, what lies
        // under shows through again.
        function test_whatLiesUnderShowsOnlyThroughATranslucentPicture() {
            const under = createTemporaryObject(underComponent, root)
            const background = createTemporaryObject(backgroundComponent, root, { held: true })
            const shotOver = function(colour) {
                under.color = colour
                waitForRendering(background)
                return grabImage(root)
            }
            for (const c of [{ opacity: 1, shows: false }, { opacity: 0.5, shows: true },
                             { opacity: 1, shows: false }]) {
                background.opacity = c.opacity
                const overRed = shotOver("#ff0000")
                const overGreen = shotOver("#00ff00")
                for (const at of [[20, 20], [240, 135], [460, 250]]) {
                    const red = overRed.pixel(at[0], at[1])
                    const green = overGreen.pixel(at[0], at[1])
                    if (c.shows)
                        verify(red.r - green.r > 0.3 && green.g - red.g > 0.3,
                               "opacity " + c.opacity + " at " + at + ": " + red + " and " + green)
                    else
                        compare(String(red), String(green), "opacity " + c.opacity + " at " + at)
                }
            }
        }

        function test_theStepTimerRunsOnlyWhileSomethingMoves() {
            const background = createTemporaryObject(backgroundComponent, root)
            verify(background.stepping)
            const cases = [
                { what: "hidden", visible: false, held: false, stepping: false },
                { what: "shown", visible: true, held: false, stepping: true },
                { what: "held", visible: true, held: true, stepping: false },
                { what: "held and hidden", visible: false, held: true, stepping: false },
                { what: "moving again", visible: true, held: false, stepping: true },
            ]
            for (const c of cases) {
                background.visible = c.visible
                background.held = c.held
                compare(background.stepping, c.stepping, c.what)
                compare(background.motionPaused, !c.stepping, c.what)
            }
            // Held, a new colour list still fades in, the blobs standing,
            // and the timer ends with the fade.
            background.held = true
            const phase = background.phase
            background.colors = ["#ff0000"]
            verify(background.stepping)
            tryCompare(background, "fade", 1, 3000)
            tryCompare(background, "stepping", false, 1000)
            compare(background.phase, phase)
            // Moving, the phase advances on the timer alone.
            background.held = false
            tryVerify(() => background.phase !== phase, 1000)
        }
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
