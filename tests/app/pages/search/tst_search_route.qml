import QtQuick
import QtTest
import Tunora.App
import Tunora.State
import Tunora.Testing

// The search page in the Search branch's page container, through the
// program's own actions and router: a section's "Show all" opens a "more"
// page above the results, which searches its endpoint with the route's extra.
Item {
    id: root
    width: 900
    height: 700

    FakeSearchService { id: service }

    BranchNavigator {
        id: navigator
        anchors.fill: parent
        branch: 1
    }

    TestCase {
        name: "SearchRoute"
        when: windowShown

        function pages() {
            const out = []
            for (let i = 0; i < navigator.depth; ++i)
                out.push(navigator.get(i, StackView.ForceLoad))
            return out
        }

        function test_showAllOpensAMorePageThatSearchesItsEndpoint() {
            service.clearHistory()
            service.answer("daft punk", service.ownFixture("results.json"))
            service.answer("params:SONGS", service.ownFixture("more_first.json"))
            Router.go("/search")
            tryVerify(() => navigator.depth === 1 && navigator.currentItem.objectName === "searchPage")
            const tab = navigator.currentItem
            const field = findChild(tab, "searchField")
            tryVerify(() => field.activeFocus)
            for (const key of "daft punk")
                keyClick(key)
            keyClick(Qt.Key_Return)
            tryVerify(() => findChild(tab, "moreButton") !== null && findChild(tab, "moreButton").visible)
            waitForRendering(root)

            let songsMore = null
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === "moreButton" && child.parent.children[0].text === "Songs")
                        songsMore = child
                    walk(child)
                }
            }
            walk(tab)
            verify(songsMore, "the Songs section offers its more page")
            mouseClick(songsMore)

            tryCompare(navigator, "depth", 2)
            compare(Router.location(), "/search")
            tryCompare(service, "searches", ["daft punk", "params:SONGS"])
            const more = navigator.currentItem
            verify(!findChild(more, "searchField"), "the more page shows its query instead of the field")
            tryVerify(() => findChild(more, "songTile") !== null)
            compare(service.historyKeys(), ["daft punk"], "the more page writes no record")
            Router.pop()
            tryCompare(navigator, "depth", 1)
            // Back on the results, the field takes the focus again; the
            // suggestions for its text stay closed over the results.
            tryVerify(() => field.activeFocus)
            tryVerify(() => findChild(tab, "suggestionList").count > 0)
            verify(!findChild(tab, "suggestions").visible)
        }
    }
}
