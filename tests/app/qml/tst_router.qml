import QtQuick
import QtQuick.Controls
import QtTest
import Tunora.App
import Tunora.State

// The router through the real window: go replaces a branch's stack by the
// chain down to the target while push stacks on top of it; each branch keeps
// its stack while another is shown; a resize across 450 pixels turns the
// navigation rail into the bar below and back; the now-playing page is made
// only while it is open or sliding.
TestCase {
    id: testCase
    name: "Router"
    when: windowShown

    Component { id: mainWindow; Main {} }
    property var window: null

    function initTestCase() {
        window = mainWindow.createObject(testCase, { width: 1280, height: 800 })
        verify(window !== null)
        tryVerify(() => window.visible && window.contentItem.width === 1280)
        compare(findChild(window.contentItem, "playerLayer").item, null, "no now-playing page at start")
    }

    function cleanupTestCase() {
        window.destroy()
    }

    function init() {
        for (const root of ["/settings", "/saved", "/search", "/"])
            Router.go(root)
        window.width = 1280
        tryCompare(shell(), "wide", true)
    }

    function shell() { return findChild(window.contentItem, "AppShell") }
    function branch(index) { return findChild(window.contentItem, "branch" + index) }
    function shownPages(index) {
        const view = branch(index)
        const shown = []
        for (let i = 0; i < view.depth; ++i)
            shown.push(view.get(i, StackView.ForceLoad).objectName)
        return shown
    }
    function tapDestination(index) {
        const item = findChild(window.contentItem, (shell().wide ? "rail" : "bar") + index)
        verify(item !== null && item.visible)
        mouseClick(item)
    }

    function test_goAndPush() {
        Router.go("/settings/player/equalizer")
        compare(Router.currentBranch, 3)
        tryVerify(() => branch(3) !== null)
        compare(shownPages(3), ["settingsPage", "playerSettingsPage", "equalizerPage"], "go opens the chain down to the target")

        Router.push("/settings/about")
        compare(shownPages(3), ["settingsPage", "playerSettingsPage", "equalizerPage", "aboutPage"], "push stacks on top")
        compare(Router.location(), "/settings/about")

        Router.go("/settings/about")
        compare(shownPages(3), ["settingsPage", "aboutPage"], "go replaces the stack")

        Router.push("/saved/history_page")
        compare(Router.currentBranch, 2, "push turns to the branch that holds the target")
        tryVerify(() => branch(2) !== null)
        compare(shownPages(2), ["libraryPage", "historyPage"])
        compare(shownPages(3), ["settingsPage", "aboutPage"], "the other branch is left as it was")

        verify(Router.pop())
        compare(shownPages(2), ["libraryPage"])
        compare(Router.currentBranch, 3, "back returns to the branch that pushed the page")
        verify(Router.pop())
        compare(shownPages(3), ["settingsPage"])
        verify(!Router.pop(), "nothing above the root")
    }

    // A go keeps the pages the old and the new stack share from the root:
    // the same page objects, not rebuilt and loaded again.
    function test_goKeepsTheSharedPages_data() {
        return [
            { tag: "browse from a pushed page", before: ["/", "/chip"], target: "/browse", branch: 0, pages: ["homePage", "browsePage"] },
            { tag: "browse from browse", before: ["/browse"], target: "/browse", branch: 0, pages: ["homePage", "browsePage"] },
            { tag: "a shorter chain", before: ["/settings/player/equalizer"], target: "/settings/about", branch: 3, pages: ["settingsPage", "aboutPage"] },
            { tag: "a longer chain", before: ["/settings/about"], target: "/settings/player/equalizer", branch: 3, pages: ["settingsPage", "playerSettingsPage", "equalizerPage"] },
        ]
    }
    function test_goKeepsTheSharedPages(data) {
        Router.go(data.before[0])
        for (let i = 1; i < data.before.length; ++i)
            Router.push(data.before[i])
        tryVerify(() => branch(data.branch) !== null)
        const root = branch(data.branch).get(0, StackView.ForceLoad)
        Router.go(data.target)
        compare(shownPages(data.branch), data.pages)
        verify(branch(data.branch).get(0) === root, "the branch's root page stays")
    }

    function test_stacksSurviveBranchSwitches() {
        Router.go("/saved/downloads_page/downloading_page")
        tryVerify(() => branch(2) !== null)
        Router.go("/settings/privacy")

        tapDestination(2)
        compare(Router.currentBranch, 2)
        compare(Router.location(), "/saved/downloads_page/downloading_page")
        compare(shownPages(2), ["libraryPage", "downloadsPage", "downloadingPage"])
        const pages = findChild(window.contentItem, "pageView")
        tryCompare(pages.children[0], "x", -2 * pages.width)

        tapDestination(3)
        compare(Router.location(), "/settings/privacy")
        compare(shownPages(3), ["settingsPage", "privacyPage"])

        tapDestination(3)
        compare(shownPages(3), ["settingsPage"], "the shown branch's destination returns to its root")
        compare(shownPages(2), ["libraryPage", "downloadsPage", "downloadingPage"])
    }

    // The now-playing page exists from its opening until it has slid out.
    function test_theNowPlayingPageIsBuiltWhileOpen() {
        const layer = findChild(window.contentItem, "playerLayer")
        compare(layer.item, null)
        Router.push("/player")
        tryVerify(() => layer.item !== null && layer.y === 0)
        compare(layer.item.objectName, "nowPlayingPage")
        verify(Router.pop())
        verify(layer.item !== null, "kept while it slides out")
        tryVerify(() => layer.item === null)
        compare(layer.y, layer.height)
    }

    function test_aResizeAcross450SwitchesRailAndBar_data() {
        return [
            { tag: "451 wide", width: 451, wide: true },
            { tag: "450 wide", width: 450, wide: true },
            { tag: "449 wide", width: 449, wide: false },
            { tag: "420 wide", width: 420, wide: false },
        ]
    }

    function test_aResizeAcross450SwitchesRailAndBar(data) {
        Router.go("/saved/history_page")
        window.width = data.width
        tryCompare(window.contentItem, "width", data.width)
        compare(shell().wide, data.wide)
        for (let i = 0; i < 4; ++i) {
            compare(findChild(window.contentItem, "rail" + i).visible, data.wide, "rail " + i)
            compare(findChild(window.contentItem, "bar" + i).visible, !data.wide, "bar " + i)
        }
        const pages = findChild(window.contentItem, "pageView")
        if (data.wide) {
            compare(shell().barHeight, 0)
            verify(pages.width < data.width, "the rail stands beside the pages")
        } else {
            verify(shell().barHeight > 0)
            compare(pages.width, data.width)
            compare(pages.height, window.contentItem.height - shell().barHeight)
        }

        // The destinations work at either width, and the stacks stay.
        tapDestination(1)
        compare(Router.currentBranch, 1)
        tapDestination(2)
        compare(shownPages(2), ["libraryPage", "historyPage"])
    }
}
