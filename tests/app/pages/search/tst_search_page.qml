import QtQuick
import QtTest
import Tunora.App
import Tunora.Views
import Tunora.Testing

// The search page driven by keys and the mouse against the loopback fake:
// the field submits, the rows act, the bar follows the width, a "more" page
// pages at its very end, and the offline guard's callbacks.
Item {
    id: root
    width: 900
    height: 700

    FakeSearchService { id: service }
    Text { id: plainReference; visible: false; textFormat: Text.PlainText }
    ActionRecorder { id: actions }

    Component {
        id: pageComponent
        SearchPage { anchors.fill: parent }
    }

    TestCase {
        id: testCase
        name: "SearchPage"
        when: windowShown

        function init() {
            service.forget()
            service.clearHistory()
            service.setHistorySetting(undefined)
            root.width = 900
        }

        function makePage(extra) {
            const page = createTemporaryObject(pageComponent, root, extra === undefined ? {} : { extra: extra })
            verify(page)
            return page
        }
        function type(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i])
        }
        function rows(page, name) {
            const out = []
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.objectName === name && child.visible)
                        out.push(child)
                    walk(child)
                }
            }
            walk(page)
            return out
        }
        function searchFor(page, text) {
            const field = findChild(page, "searchField")
            verify(field)
            tryVerify(() => field.activeFocus, 2000, "the field has the focus when the page opens")
            type(text)
            keyClick(Qt.Key_Return)
            return field
        }

        function test_typedQueryShowsRowsThatAct() {
            service.answer("daft punk", service.ownFixture("results.json"))
            const page = makePage()
            const field = searchFor(page, "daft punk")
            tryVerify(() => rows(page, "songTile").length === 3)
            // Clicks go where the last layout put the cards: let it settle.
            waitForRendering(root)
            verify(!field.activeFocus, "submitting takes the focus from the field")
            compare(service.searches, ["daft punk"])
            compare(service.historyValue("daft punk"), "daft punk")

            // Children are not kept in the order shown: find rows by title.
            mouseClick(rows(page, "songTile").find(tile => tile.model.title === "One More Time"))
            compare(actions.played[actions.played.length - 1], "s2")
            const artist = rows(page, "itemTile")[0]
            mouseClick(artist)
            compare(actions.pushed[actions.pushed.length - 1], "/browse")
            mouseClick(artist, artist.width / 2, artist.height / 2, Qt.RightButton)
            compare(actions.playlistWindows[actions.playlistWindows.length - 1], "Daft Punk")

            const sectionOf = item => {
                while (item && item.hasHeader === undefined)
                    item = item.parent
                return item
            }
            const songsMore = rows(page, "moreButton").find(button => sectionOf(button).model.title === "Songs")
            mouseClick(songsMore)
            compare(actions.pushed[actions.pushed.length - 1], "/search")
            compare(JSON.parse(actions.lastExtra()).endpoint.params, "SONGS")
        }

        function test_aBlankSubmitDoesNothing() {
            const page = makePage()
            searchFor(page, "   ")
            wait(0)
            compare(service.searches, [])
            verify(!findChild(page, "searchResults").visible)
        }

        function test_theClearButtonEmptiesTheFieldAndKeepsTheResults() {
            service.answer("queen", service.ownFixture("first.json"))
            const page = makePage()
            const field = searchFor(page, "queen")
            tryVerify(() => rows(page, "songTile").length === 1)
            waitForRendering(root)
            mouseClick(findChild(field, "clearButton"))
            compare(field.text, "")
            compare(rows(page, "songTile").length, 1)
        }

        function test_theBackButtonMovesIntoTheFieldAtNarrowWidths_data() {
            return [{ tag: "400", width: 400, inField: true }, { tag: "401", width: 401, inField: false }]
        }
        function test_theBackButtonMovesIntoTheFieldAtNarrowWidths(data) {
            root.width = data.width
            const page = makePage()
            const field = findChild(page, "searchField")
            verify(field)
            const back = findChild(field, "backButton")
            compare(back !== null && back.visible, data.inField)
            verify(field.width <= 350)
        }

        function test_historySuggestionsOpenUnderTheFocusedField() {
            service.addHistory("Daft Punk")
            service.answer("Daft Punk", service.ownFixture("first.json"))
            const page = makePage()
            const box = findChild(page, "suggestions")
            tryVerify(() => box.visible, 2000, "the history shows under the empty field")
            waitForRendering(root)
            mouseClick(rows(page, "textSuggestion")[0])
            tryCompare(service, "searches", ["Daft Punk"])
            compare(findChild(page, "searchField").text, "Daft Punk")
            verify(!box.visible)
        }

        // What the user typed or the service suggests is shown as it is,
        // markup and all.
        function test_suggestionsShowTheirTextAsPlainText() {
            const query = "<b>daft</b> punk"
            service.answerSuggestions("daft", service.textSuggestions([query]))
            const page = makePage()
            const field = findChild(page, "searchField")
            tryVerify(() => field.activeFocus)
            type("daft")
            tryVerify(() => rows(page, "textSuggestion").length === 1)
            const row = rows(page, "textSuggestion")[0]
            compare(row.title, query)
            const texts = []
            const walk = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.text !== undefined && child.text === query)
                        texts.push(child)
                    walk(child)
                }
            }
            walk(row)
            verify(texts.length === 1, "the row shows the query")
            plainReference.font = texts[0].font
            plainReference.text = query
            compare(texts[0].implicitWidth, plainReference.implicitWidth, "the markup is shown, not applied")
        }

        function test_aMorePageShowsItsQueryAndPagesAtTheVeryEnd() {
            root.width = 600
            root.height = 140
            service.answer("params:SONGS", service.ownFixture("more_first.json"))
            service.answer("params:SONGS ctoken:P2", service.ownFixture("more_last.json"))
            const page = makePage(service.moreExtra("daft punk", "SONGS"))
            verify(!findChild(page, "searchField"), "the bar shows the query instead of the field")
            tryVerify(() => rows(page, "songTile").length === 2)
            const results = findChild(page, "searchResults")
            tryVerify(() => results.contentHeight > results.height)
            results.contentY = results.contentHeight - results.height - 1
            wait(0)
            compare(service.searches, ["params:SONGS"], "near the end is not the end")
            results.contentY = results.contentHeight - results.height
            tryVerify(() => rows(page, "songTile").length === 3)
            compare(service.searches, ["params:SONGS", "params:SONGS ctoken:P2"])
            root.height = 700
        }

        // A "more" page of n songs in one shelf, made from the recorded shape.
        function longAnswer(n) {
            const answer = JSON.parse(service.ownFixture("more_first.json"))
            const shelf = answer.contents.tabbedSearchResultsRenderer.tabs[0].tabRenderer.content
                .sectionListRenderer.contents[0].musicShelfRenderer
            const row = JSON.stringify(shelf.contents[0])
            shelf.contents = []
            for (let i = 0; i < n; ++i)
                shelf.contents.push(JSON.parse(row.split("m1").join("r" + i).split("More one").join("Row " + i)))
            delete shelf.continuations
            return JSON.stringify(answer)
        }

        // 500 results are 500 rows of one list, of which only about a
        // screenful is built, at the top and at the end alike.
        function test_aLongResultBuildsOnlyTheRowsInView() {
            service.answer("params:SONGS", longAnswer(500))
            const page = makePage(service.moreExtra("daft punk", "SONGS"))
            const results = findChild(page, "searchResults")
            tryVerify(() => results.count === 500)
            tryVerify(() => rows(page, "songTile").length > 0)
            waitForRendering(root)
            const screenful = Math.ceil(results.height / rows(page, "songTile")[0].height)
            verify(rows(page, "songTile").length <= 2 * screenful + 2,
                   rows(page, "songTile").length + " rows built for a screenful of " + screenful)
            results.positionViewAtEnd()
            tryVerify(() => rows(page, "songTile").some(tile => tile.model.title === "Row 499"))
            verify(rows(page, "songTile").length <= 2 * screenful + 2)
            verify(!rows(page, "songTile").some(tile => tile.model.title === "Row 0"), "the first rows have gone")
            // A tap on a row built late acts on its own song.
            const last = rows(page, "songTile").find(tile => tile.model.title === "Row 499")
            waitForRendering(root)
            mouseClick(last)
            compare(actions.played[actions.played.length - 1], "r499")
        }

        // Tab and Shift+Tab walk the rows in the list's order, well past the
        // rows built at first, scrolling each into view.
        function test_tabWalksTheRowsInTheirOrder() {
            service.answer("params:SONGS", longAnswer(40))
            const page = makePage(service.moreExtra("daft punk", "SONGS"))
            const results = findChild(page, "searchResults")
            tryVerify(() => rows(page, "songTile").some(tile => tile.model.title === "Row 0"))
            const focused = () => page.Window.activeFocusItem
            rows(page, "songTile").find(tile => tile.model.title === "Row 0").forceActiveFocus(Qt.TabFocusReason)
            for (let i = 1; i < 40; ++i) {
                keyClick(Qt.Key_Tab)
                compare(focused().model.title, "Row " + i)
                verify(focused().mapToItem(results, 0, 0).y >= -0.5, "row " + i + " is in view")
                verify(focused().mapToItem(results, 0, focused().height).y <= results.height + 0.5)
            }
            for (let i = 38; i >= 0; --i) {
                keyClick(Qt.Key_Backtab)
                compare(focused().model.title, "Row " + i)
            }
        }

        function test_goingOfflineAndBackOnTheSearchTab() {
            const page = makePage()
            const field = findChild(page, "searchField")
            tryVerify(() => field.activeFocus)
            service.stampConnectionError()
            tryVerify(() => findChild(page, "offlineScreen").visible)
            verify(!field.activeFocus, "going offline takes the focus from the field")
            mouseClick(findChild(page, "retry"))
            tryVerify(() => field.activeFocus, 2000, "coming back gives the field the focus")
            compare(service.searches, [])
        }

        function test_aMorePageSearchesAgainWhenBackOnline() {
            service.answer("params:SONGS", service.ownFixture("more_first.json"))
            const page = makePage(service.moreExtra("daft punk", "SONGS"))
            tryCompare(service, "searches", ["params:SONGS"])
            service.stampConnectionError()
            tryVerify(() => findChild(page, "offlineScreen").visible)
            mouseClick(findChild(page, "retry"))
            tryCompare(service, "searches", ["params:SONGS", "params:SONGS"])
            compare(service.historyKeys(), [])
        }
    }
}
