import QtQuick
import QtTest
import Tunora.App
import Tunora.Testing

// Shelves through the real views over fake actions: song pages, card sizes
// either side of 600, what a card's tap does, "Load More" and the paging at
// the end of a page's scroll.
Item {
    id: root
    width: 1000
    height: 700

    TestKit { id: kit }
    Component {
        id: pageView
        SectionPageView { height: 700 }
    }

    TestCase {
        name: "SectionItem"
        when: windowShown

        function songs(count) {
            const list = []
            for (let i = 0; i < count; ++i)
                list.push({ title: "Song " + i, videoId: "v" + i, type: "SONG" })
            return list
        }

        function page(shelves, width) {
            const model = kit.sections(JSON.stringify(shelves))
            const view = createTemporaryObject(pageView, root, { sectionModel: model, width: width || root.width })
            verify(view)
            waitForRendering(view)
            return view
        }

        function tilesIn(item) {
            let count = 0
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === "songTile" && child.visible)
                    ++count
                count += tilesIn(child)
            }
            return count
        }

        function test_rowsPerPage_data() {
            return [
                { tag: "one", items: 1, pages: 1, first: 1 },
                { tag: "five on one page", items: 5, pages: 1, first: 5 },
                { tag: "six", items: 6, pages: 2, first: 4 },
                { tag: "nine", items: 9, pages: 3, first: 4 },
            ]
        }
        function test_rowsPerPage(data) {
            const view = page([{ title: "Quick picks", viewType: "COLUMN", contents: songs(data.items) }])
            const pages = findChild(view, "songPages")
            verify(pages)
            compare(pages.count, data.pages)
            tryVerify(() => pages.itemAtIndex(0) !== null)
            compare(tilesIn(pages.itemAtIndex(0)), data.first)
        }

        function test_cardSizes_data() {
            return [
                { tag: "600 wide", width: 600, height: 150 },
                { tag: "601 wide", width: 601, height: 200 },
            ]
        }
        function test_cardSizes(data) {
            const cards = [{ title: "Coastline", type: "ALBUM", endpoint: { browseId: "MPRE1" } }]
            const view = page([{ title: "Albums", viewType: "ROW", contents: cards }], data.width)
            const row = findChild(view, "cardRow")
            verify(row)
            compare(row.cardHeight, data.height)
            compare(row.height, data.height + 102)
        }

        function test_cardTapPrecedence() {
            const cards = [
                { title: "Chart", chartUrl: "https://charts/1", endpoint: { browseId: "VL1" } },
                { title: "Video", videoId: "v1", endpoint: { browseId: "MPRE2" }, type: "VIDEO" },
                { title: "Album", endpoint: { browseId: "MPRE3" }, type: "ALBUM" },
            ]
            const view = page([{ title: "Mixed", viewType: "ROW", contents: cards }])
            const row = findChild(view, "cardRow")
            tryVerify(() => row.itemAtIndex(2) !== null)
            for (let i = 0; i < 3; ++i)
                mouseClick(row.itemAtIndex(i))
            compare(kit.pushed(), ["/chart_details", "/browse"])
            compare(kit.played(), ["Video"])
        }

        function test_loadMoreAppendsTheNextItems() {
            kit.addMoreAnswer(JSON.stringify({ items: songs(2), continuation: null }))
            const view = page([{ title: "More", viewType: "SINGLE_COLUMN", contents: songs(1), continuation: "next-1" }])
            const button = findChild(view, "loadMore")
            verify(button && button.visible)
            mouseClick(button)
            tryVerify(() => kit.continuations().length === 1, 2000)
            compare(kit.continuations(), ["next-1"])
            tryVerify(() => tilesIn(view) === 3)
            verify(!button.visible)
        }

        function test_pagesOnlyAtTheExactEnd() {
            const shelves = []
            for (let i = 0; i < 6; ++i)
                shelves.push({ title: "Shelf " + i, viewType: "SINGLE_COLUMN", contents: songs(3) })
            const view = page(shelves)
            const spy = createTemporaryObject(spyComponent, root, { target: view })
            view.positionViewAtEnd()
            view.forceLayout()
            const end = view.contentY
            verify(end > 0)
            spy.clear()
            view.contentY = end - 0.5
            compare(spy.count, 0)
            view.contentY = end
            compare(spy.count, 1)
        }

        // The end a user scrolls to, with a margin above the shelves (and
        // with a header over them too): no request on the way, one when
        // the last shelf's end comes into view.
        function test_pagesOnceAtTheRealEndWithATopMargin_data() {
            return [
                { tag: "no margin", topMargin: 0, header: false },
                { tag: "top margin", topMargin: 40, header: false },
                { tag: "top margin and header", topMargin: 24, header: true },
            ]
        }
        function test_pagesOnceAtTheRealEndWithATopMargin(data) {
            const shelves = []
            for (let i = 0; i < 6; ++i)
                shelves.push({ title: "Shelf " + i, viewType: "SINGLE_COLUMN", contents: songs(3) })
            const view = page(shelves)
            view.topMargin = data.topMargin
            if (data.header)
                view.header = headerComponent
            view.positionViewAtBeginning()
            view.forceLayout()
            const spy = createTemporaryObject(spyComponent, root, { target: view })
            const asked = []
            view.fetchNext.connect(() => asked.push(view.contentY))
            for (let drags = 0; !view.atYEnd && drags < 40; ++drags) {
                compare(spy.count, 0, "asked before the end, at " + view.contentY)
                mouseDrag(view, view.width / 2, view.height - 20, 0, -200)
                tryVerify(() => !view.moving)
            }
            verify(view.atYEnd)
            const end = view.originY + view.contentHeight + view.bottomMargin - view.height
            compare(view.contentY, end)
            compare(spy.count, 1)
            compare(asked, [end])
        }

        // Shelves that fit have no end to reach (they ask through
        // contentFits()), also when the view moves them under a new top
        // margin.
        function test_fittingShelvesNeverReachAnEnd() {
            const view = page([{ title: "Short", viewType: "SINGLE_COLUMN", contents: songs(2) }])
            const spy = createTemporaryObject(spyComponent, root, { target: view })
            const top = view.contentY
            view.topMargin = 40
            view.forceLayout()
            tryVerify(() => view.contentY !== top, 1000, "the view stays at " + view.contentY)
            compare(spy.count, 0)
        }

        // Shelves shorter than the view tell so, since they never scroll
        // to their end; taller ones do not.
        function test_tellsWhenItsContentFits() {
            const fitting = page([{ title: "Short", viewType: "SINGLE_COLUMN", contents: songs(2) }])
            const shortSpy = createTemporaryObject(fitsSpyComponent, root, { target: fitting })
            fitting.height = 690
            tryVerify(() => shortSpy.count > 0)

            const shelves = []
            for (let i = 0; i < 6; ++i)
                shelves.push({ title: "Shelf " + i, viewType: "SINGLE_COLUMN", contents: songs(3) })
            const tall = page(shelves)
            const tallSpy = createTemporaryObject(fitsSpyComponent, root, { target: tall })
            tall.height = 690
            waitForRendering(tall)
            wait(50)
            compare(tallSpy.count, 0)
        }

        // Scrolled to its end, the page's last row lies above the mini
        // player that covers the page's bottom.
        function test_lastRowScrollsClearOfTheMiniPlayer() {
            const shelves = []
            for (let i = 0; i < 6; ++i)
                shelves.push({ title: "Shelf " + i, viewType: "SINGLE_COLUMN", contents: songs(3) })
            AppTheme.miniPlayerInset = 90
            try {
                const view = page(shelves)
                view.positionViewAtEnd()
                view.forceLayout()
                view.contentY = view.contentHeight + view.bottomMargin - view.height + view.originY
                waitForRendering(view)
                const last = view.itemAtIndex(view.count - 1)
                verify(last)
                const bottom = last.mapToItem(view, 0, last.height).y
                verify(bottom <= view.height - 90, "the last row ends at " + bottom + " under the bar at " + (view.height - 90))
            } finally {
                AppTheme.miniPlayerInset = 0
            }
        }

        Component {
            id: spyComponent
            SignalSpy { signalName: "fetchNext" }
        }
        Component {
            id: headerComponent
            Item { width: 1000; height: 56 }
        }
        Component {
            id: fitsSpyComponent
            SignalSpy { signalName: "contentFits" }
        }
    }
}
