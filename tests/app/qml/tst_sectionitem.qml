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

        function songs(count, prefix) {
            const name = prefix || "Song "
            const list = []
            for (let i = 0; i < count; ++i)
                list.push({ title: name + i, videoId: name.trim() + "v" + i, type: "SONG" })
            return list
        }

        function page(shelves, width) {
            const model = kit.sections(JSON.stringify(shelves))
            const view = createTemporaryObject(pageView, root, { sectionModel: model, width: width || root.width })
            verify(view)
            waitForRendering(view)
            return view
        }

        // The song rows built under `item`, shown or not.
        function builtTiles(item) {
            let found = []
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === "songTile")
                    found.push(child)
                found = found.concat(builtTiles(child))
            }
            return found
        }
        function tileTitled(view, title) {
            return builtTiles(view).find(tile => tile.visible && tile.model.title === title)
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

        // A long column builds about a screenful of rows, wherever it is
        // scrolled to, and a row built late acts on its own item.
        function test_aLongColumnBuildsOnlyTheRowsInView() {
            const view = page([{ title: "Playlist", viewType: "SINGLE_COLUMN", contents: songs(1000) }])
            tryVerify(() => tileTitled(view, "Song 0") !== undefined)
            const screenful = Math.ceil(view.height / tileTitled(view, "Song 0").height)
            verify(builtTiles(view).length <= 2 * screenful + 2,
                   builtTiles(view).length + " rows built for a screenful of " + screenful)
            view.positionViewAtEnd()
            tryVerify(() => tileTitled(view, "Song 999") !== undefined)
            verify(builtTiles(view).length <= 2 * screenful + 2)
            verify(tileTitled(view, "Song 0") === undefined, "the first rows have gone")
            waitForRendering(view)
            const before = kit.played().length
            mouseClick(tileTitled(view, "Song 999"))
            compare(kit.played().slice(before), ["Song 999"])
        }

        // The next items of the last shelf come as rows added under the
        // ones shown: the rows in view stay as they are, where they are.
        function test_theNextItemsOfAColumnArriveAsRowsAdded() {
            kit.addMoreAnswer(JSON.stringify({ items: songs(5, "Next "), continuation: null }))
            const view = page([{ title: "Playlist", viewType: "SINGLE_COLUMN", contents: songs(40), continuation: "next-2" }])
            const resets = createTemporaryObject(resetSpyComponent, root, { target: view.model })
            view.positionViewAtEnd()
            tryVerify(() => tileTitled(view, "Song 39") !== undefined)
            waitForRendering(view)
            const shown = tileTitled(view, "Song 35")
            const top = view.contentY
            const place = shown.mapToItem(view, 0, 0).y
            const asked = kit.continuations().length
            mouseClick(findChild(view, "loadMore"))
            tryVerify(() => view.count === 1 + 45)
            compare(kit.continuations().slice(asked), ["next-2"])
            compare(resets.count, 0)
            compare(view.contentY, top)
            compare(tileTitled(view, "Song 35"), shown)
            compare(shown.mapToItem(view, 0, 0).y, place)
            view.positionViewAtEnd()
            tryVerify(() => tileTitled(view, "Next 4") !== undefined)
        }

        // Tab and Shift+Tab walk the rows in the list's order, past the rows
        // built at first and across shelves, each scrolled into view.
        function test_tabWalksTheRowsInTheirOrder() {
            const view = page([
                { title: "First", viewType: "SINGLE_COLUMN", contents: songs(30, "First "), continuation: "c1" },
                { title: "Second", viewType: "SINGLE_COLUMN", contents: songs(3, "Second "),
                  trailing: { text: "More", endpoint: { browseId: "MORE" }, playable: false } },
            ])
            const names = []
            for (let i = 0; i < 30; ++i)
                names.push("First " + i)
            names.push("Load More", "More", "Second 0", "Second 1", "Second 2")
            const nameOf = item => item.objectName === "songTile" ? item.model.title : item.text
            tileTitled(view, "First 0").forceActiveFocus(Qt.TabFocusReason)
            const focused = () => view.Window.activeFocusItem
            for (let i = 1; i < names.length; ++i) {
                keyClick(Qt.Key_Tab)
                compare(nameOf(focused()), names[i])
                verify(focused().mapToItem(view, 0, 0).y >= -0.5, names[i] + " is in view")
                verify(focused().mapToItem(view, 0, focused().height).y <= view.height + 0.5, names[i] + " is in view")
            }
            for (let i = names.length - 2; i >= 0; --i) {
                keyClick(Qt.Key_Backtab)
                compare(nameOf(focused()), names[i])
            }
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
            const pushed = kit.pushed().length
            const played = kit.played().length
            for (let i = 0; i < 3; ++i)
                mouseClick(row.itemAtIndex(i))
            compare(kit.pushed().slice(pushed), ["/chart_details", "/browse"])
            compare(kit.played().slice(played), ["Video"])
        }

        // A card's hover tint goes with the pointer: moved off it, and when
        // the row scrolls it away from under a pointer that stays still.
        function test_aCardsHoverGoesWithThePointer() {
            const cards = []
            for (let i = 0; i < 8; ++i)
                cards.push({ title: "Album " + i, type: "ALBUM", endpoint: { browseId: "MPRE" + i } })
            const view = page([{ title: "Albums", viewType: "ROW", contents: cards }])
            const row = findChild(view, "cardRow")
            tryVerify(() => row.itemAtIndex(0) !== null)
            const card = row.itemAtIndex(0)
            const tinted = () => card.color.a > 0
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(tinted, 1000, "no hover")
            mouseMove(view, view.width - 2, view.height - 2)
            tryVerify(() => !tinted(), 1000, "moved away, the card stays tinted")
            mouseMove(card, card.width / 2, card.height / 2)
            tryVerify(tinted, 1000)
            row.forward()
            tryVerify(() => row.contentX > card.width, 2000)
            tryVerify(() => !tinted(), 1000, "scrolled away, the card stays tinted")
        }

        function test_loadMoreAppendsTheNextItems() {
            kit.addMoreAnswer(JSON.stringify({ items: songs(2), continuation: null }))
            const view = page([{ title: "More", viewType: "SINGLE_COLUMN", contents: songs(1), continuation: "next-1" }])
            const button = findChild(view, "loadMore")
            verify(button && button.visible)
            const asked = kit.continuations().length
            mouseClick(button)
            tryVerify(() => kit.continuations().length === asked + 1, 2000)
            compare(kit.continuations().slice(asked), ["next-1"])
            tryVerify(() => tilesIn(view) === 3)
            // The shelf has ended: no footer row, no button.
            compare(findChild(view, "loadMore"), null)
        }

        function test_pagesOnlyAtTheExactEnd() {
            const shelves = []
            for (let i = 0; i < 6; ++i)
                shelves.push({ title: "Shelf " + i, viewType: "SINGLE_COLUMN", contents: songs(3) })
            const view = page(shelves)
            const spy = createTemporaryObject(spyComponent, root, { target: view })
            // The end as the list lays it out now: rows built on the way may
            // refine its estimate of the rows not built.
            const end = () => view.originY + view.contentHeight + view.bottomMargin - view.height
            view.positionViewAtEnd()
            view.forceLayout()
            verify(end() > 0)
            spy.clear()
            view.contentY = end() - 0.5
            view.forceLayout()
            compare(spy.count, 0)
            view.contentY = end()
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

        // A next page that settles without changing the rows' count or
        // height (its items joined a row of cards) is told once more.
        function test_tellsAgainOnceANextPageHasSettled() {
            const fitting = page([{ title: "Short", viewType: "SINGLE_COLUMN", contents: songs(2) }])
            fitting.footer = null
            fitting.height = 690
            waitForRendering(fitting)
            const spy = createTemporaryObject(fitsSpyComponent, root, { target: fitting })
            wait(50)
            spy.clear()
            fitting.loadingMore = true
            wait(50)
            compare(spy.count, 0)
            fitting.loadingMore = false
            tryVerify(() => spy.count === 1)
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
            id: resetSpyComponent
            SignalSpy { signalName: "modelReset" }
        }
        Component {
            id: fitsSpyComponent
            SignalSpy { signalName: "contentFits" }
        }
    }
}
