import QtQuick
import QtTest
import Tunora.App

// The moving background as the page drives it: a colour list (colours or
// their texts, as the page's defaults are) fades in, a list equal to the
// one shown starts nothing, and the motion holds while the view is hidden.
Item {
    id: root
    width: 480
    height: 270

    Component {
        id: backgroundComponent
        AnimatedGradientBackground { anchors.fill: parent }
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
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}
