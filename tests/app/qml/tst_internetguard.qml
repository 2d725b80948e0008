import QtQuick
import QtQuick.Controls
import QtTest
import Tunora.App
import Tunora.State
import Tunora.Testing

// The offline guard over the real window's pages, against a loopback fake of
// the music service that the reachability checker probes: a failed request
// lays the offline screen over the page; Retry takes it away, and so does
// the probe once it reaches the service again.
TestCase {
    id: testCase
    name: "InternetGuard"
    when: windowShown

    Component { id: mainWindow; Main {} }
    Component {
        id: guardedPage
        InternetGuard {
            anchors.fill: parent
            property int offlineCalls: 0
            property int restoreCalls: 0
            onWentOffline: ++offlineCalls
            onRestored: ++restoreCalls
            Item { objectName: "page"; anchors.fill: parent }
        }
    }
    Component { id: fakeService; LoopbackMusicService {} }

    property var window: null
    property var service: null

    function initTestCase() {
        window = mainWindow.createObject(testCase, { width: 1280, height: 800 })
        tryVerify(() => window.visible && window.contentItem.width === 1280)
    }

    function cleanupTestCase() {
        window.destroy()
    }

    function init() {
        service = createTemporaryObject(fakeService, testCase)
    }

    function cleanup() {
        // Nothing may be out when the fake goes.
        tryVerify(() => !service.busy(), 5000)
    }

    function guard() {
        const guarded = createTemporaryObject(guardedPage, findChild(window.contentItem, "pageView"))
        verify(guarded !== null)
        compare(guarded.offline, false)
        return guarded
    }

    function goOffline(guarded) {
        service.down()
        service.failRequest()
        tryCompare(guarded, "offline", true, 5000)
        compare(guarded.offlineCalls, 1)
        const screen = findChild(guarded, "offlineScreen")
        verify(screen.visible)
        verify(findChild(guarded, "page") !== null, "the page stays built beneath")
    }

    function test_aFailedRequestTakesItOfflineUntilRetry() {
        const guarded = guard()
        service.failRequest()
        tryVerify(() => !service.busy(), 5000)
        compare(guarded.offline, false, "a request that succeeds changes nothing")

        goOffline(guarded)
        service.up()
        const retry = findChild(guarded, "retry")
        waitForRendering(retry)
        mouseClick(retry)
        compare(guarded.offline, false)
        compare(guarded.restoreCalls, 1)
        verify(!findChild(guarded, "offlineScreen").visible)
    }

    function test_backWhenTheProbeReachesTheService() {
        const guarded = guard()
        goOffline(guarded)
        const before = service.probes()
        tryVerify(() => service.probes() >= before + 2, 5000)
        compare(guarded.offline, true, "still out of reach")

        service.up()
        tryCompare(guarded, "offline", false, 5000)
        compare(guarded.restoreCalls, 1)
        compare(guarded.offlineCalls, 1)
    }
}
