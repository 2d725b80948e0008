import QtQuick
import QtTest
import Tunora.Views
import Tunora.Testing

// The search holder against a loopback fake of the music service: its
// states, the history record's rules, paging of a "more" page, and that only
// the newest search and the newest suggestion request publish.
TestCase {
    id: testCase
    name: "SearchHolder"

    FakeSearchService { id: service }
    ActionRecorder { id: actions }

    Component {
        id: holder
        SearchCubit {}
    }

    SignalSpy { id: published; signalName: "published" }

    function makeHolder(extra) {
        const cubit = createTemporaryObject(holder, testCase, extra === undefined ? {} : { extra: extra })
        published.target = cubit
        published.clear()
        return cubit
    }
    function settle(cubit) {
        tryVerify(() => cubit.requestsUnderWay === 0, 5000, "every request has ended")
    }
    // The titles of the holder's rows, section by section.
    function titles(cubit) {
        const out = []
        const sections = cubit.sections
        for (let s = 0; s < sections.rowCount(); ++s) {
            const items = sections.data(sections.index(s, 0), Qt.UserRole + 11)
            for (let r = 0; r < items.rowCount(); ++r)
                out.push(items.data(items.index(r, 0), Qt.UserRole + 1))
        }
        return out
    }

    function init() {
        service.forget()
        service.clearHistory()
        service.setHistorySetting(undefined)
    }

    function test_startsLoadingAndIgnoresBlankSubmits_data() {
        return [{ tag: "empty", text: "" }, { tag: "spaces", text: "   " }, { tag: "tab and newline", text: "\t\n" }]
    }
    function test_startsLoadingAndIgnoresBlankSubmits(data) {
        const cubit = makeHolder()
        compare(cubit.state, SearchCubit.Loading)
        compare(cubit.sections.rowCount(), 0)
        cubit.submit(data.text)
        wait(0)
        compare(published.count, 0)
        compare(service.searches, [])
        compare(service.historyKeys(), [])
    }

    function test_aSearchLoadsThenShowsItsSections() {
        service.answer(" Daft PUNK ", service.ownFixture("results.json"))
        const cubit = makeHolder()
        cubit.submit(" Daft PUNK ")
        compare(cubit.state, SearchCubit.Loading)
        tryCompare(cubit, "state", SearchCubit.Success)
        compare(service.searches, [" Daft PUNK "])
        compare(titles(cubit), ["Around the World", "One More Time", "Harder, Better, Faster, Stronger", "Daft Punk"])
        verify(!cubit.hasContinuation, "a typed search names no next page")
        // The text as typed, spaces kept, under its lower-cased form.
        compare(service.historyKeys(), [" daft punk "])
        compare(service.historyValue(" daft punk "), " Daft PUNK ")
    }

    function test_theSameLettersInAnotherCaseKeepOneRecord() {
        service.answer("queen", service.ownFixture("first.json"))
        service.answer("QUEEN", service.ownFixture("first.json"))
        service.addHistory("Abba")
        const cubit = makeHolder()
        cubit.submit("queen")
        tryCompare(cubit, "state", SearchCubit.Success)
        cubit.submit("QUEEN")
        settle(cubit)
        compare(service.historyKeys(), ["abba", "queen"])
        compare(service.historyValue("queen"), "QUEEN")
    }

    function test_theSettingDecidesWhetherSearchesAreRecorded_data() {
        return [
            { tag: "absent", setting: undefined, keys: ["song"] },
            { tag: "on", setting: true, keys: ["song"] },
            { tag: "off", setting: false, keys: [] },
        ]
    }
    function test_theSettingDecidesWhetherSearchesAreRecorded(data) {
        service.setHistorySetting(data.setting)
        service.answer("Song", service.ownFixture("first.json"))
        const cubit = makeHolder()
        cubit.submit("Song")
        tryCompare(cubit, "state", SearchCubit.Success)
        compare(service.searches, ["Song"], "the search runs either way")
        compare(service.historyKeys(), data.keys)
    }

    function test_aFailedOrEmptyAnswerIsAnError_data() {
        return [
            { tag: "status 500", status: 500 },
            { tag: "unknown query (404)", status: 404 },
        ]
    }
    function test_aFailedOrEmptyAnswerIsAnError(data) {
        service.fail("broken", data.status)
        const cubit = makeHolder()
        cubit.submit("broken")
        tryCompare(cubit, "state", SearchCubit.Error)
        verify(cubit.errorText.length > 0)
        compare(cubit.sections.rowCount(), 0)
    }

    function test_retryRunsTheLastSearchAgain_data() {
        return [
            { tag: "typed", extra: undefined, query: " Queen ", match: " Queen " },
            { tag: "more page", extra: "more", query: undefined, match: "params:SONGS" },
        ]
    }
    function test_retryRunsTheLastSearchAgain(data) {
        service.fail(data.match, 500)
        const cubit = makeHolder(data.extra === "more" ? service.moreExtra("daft punk", "SONGS") : undefined)
        if (data.query !== undefined)
            cubit.submit(data.query)
        tryCompare(cubit, "state", SearchCubit.Error)
        compare(cubit.errorText, "The music service sent no search results.")
        service.answer(data.match, service.ownFixture("first.json"))
        cubit.retry()
        compare(cubit.state, SearchCubit.Loading)
        tryCompare(cubit, "state", SearchCubit.Success)
        compare(service.searches, [data.match, data.match])
    }

    function test_searchingOnlyWhileASearchRuns() {
        service.answer("queen", service.ownFixture("first.json"), true)
        const cubit = makeHolder()
        verify(!cubit.searching, "the Search tab's page is not searching before its first submit")
        cubit.submit("queen")
        verify(cubit.searching)
        tryCompare(service, "searches", ["queen"])
        service.release("queen")
        tryCompare(cubit, "state", SearchCubit.Success)
        verify(!cubit.searching)
        verify(!cubit.noResults)
    }

    function test_anAnswerWithoutRowsIsNoResults_data() {
        return [
            { tag: "the service's message", member: "noResults", message: "No results found" },
            { tag: "nothing at all", member: "emptyResults", message: "" },
        ]
    }
    function test_anAnswerWithoutRowsIsNoResults(data) {
        service.answer("zzqx", service.fixture(data.member))
        const cubit = makeHolder()
        cubit.submit("zzqx")
        tryCompare(cubit, "state", SearchCubit.Success)
        verify(cubit.noResults)
        compare(cubit.message, data.message)
        cubit.submit("zzqx again")
        compare(cubit.message, "", "a new search forgets the old message")
        verify(!cubit.noResults)
        settle(cubit)
    }

    // A shelf's rows read by a script stay the shelf's after a collection.
    function test_rowsReadFromAScriptOutliveACollection() {
        service.answer("daft punk", service.ownFixture("results.json"))
        const cubit = makeHolder()
        cubit.submit("daft punk")
        tryCompare(cubit, "state", SearchCubit.Success)
        const before = titles(cubit)
        gc()
        wait(0)
        compare(titles(cubit), before)
    }

    function test_theRecordedAnswerShowsItsShelves() {
        const recorded = service.recorded("music/search_basic_top_result_20231228.json")
        if (recorded === "")
            skip("the recorded answers are not there")
        service.answer("recorded", recorded)
        const cubit = makeHolder()
        cubit.submit("recorded")
        tryCompare(cubit, "state", SearchCubit.Success)
        verify(cubit.sections.rowCount() > 1)
        verify(titles(cubit).length > 3)
    }

    function test_aTypedSearchNeverPages() {
        service.answer("typed", service.ownFixture("more_first.json"))
        const cubit = makeHolder()
        cubit.submit("typed")
        tryCompare(cubit, "state", SearchCubit.Success)
        // The client names a next page only for a search by endpoint.
        verify(!cubit.hasContinuation)
        published.clear()
        cubit.loadNext()
        wait(0)
        compare(published.count, 0)
        compare(service.searches, ["typed"])
    }

    function test_aMorePageSearchesAtOnceAndPagesToItsEnd() {
        service.answer("params:SONGS", service.ownFixture("more_first.json"))
        service.answer("params:SONGS ctoken:P2", service.ownFixture("more_next.json"), true)
        service.answer("params:SONGS ctoken:P3", service.ownFixture("more_last.json"))
        const cubit = makeHolder(service.moreExtra("daft punk", "SONGS"))
        verify(cubit.isMore)
        compare(cubit.queryText, "daft punk")
        tryCompare(cubit, "state", SearchCubit.Success)
        verify(cubit.hasContinuation)
        compare(service.historyKeys(), [], "a more page writes no record")

        cubit.loadNext()
        verify(cubit.loadingMore)
        tryCompare(service, "searches", ["params:SONGS", "params:SONGS ctoken:P2"])
        cubit.loadNext()  // while it loads: nothing
        service.release("params:SONGS ctoken:P2")
        tryCompare(cubit, "loadingMore", false)
        compare(titles(cubit), ["More one", "More two", "More three"])
        compare(cubit.sections.rowCount(), 2, "a shelf's next page is a further section")

        cubit.loadNext()
        tryVerify(() => titles(cubit).length === 4)
        verify(!cubit.hasContinuation, "the last page ends paging")
        cubit.loadNext()
        settle(cubit)
        compare(service.searches, ["params:SONGS", "params:SONGS ctoken:P2", "params:SONGS ctoken:P3"])
    }

    function test_aFailedNextPageIsAnError() {
        service.answer("params:SONGS", service.ownFixture("more_first.json"))
        service.fail("params:SONGS ctoken:P2", 500)
        const cubit = makeHolder(service.moreExtra("daft punk", "SONGS"))
        tryCompare(cubit, "state", SearchCubit.Success)
        cubit.loadNext()
        tryCompare(cubit, "state", SearchCubit.Error)
        compare(cubit.sections.rowCount(), 0)
        verify(!cubit.loadingMore)
    }

    function test_anEndpointWithoutQueryStillSearches() {
        service.answer("params:ALBUMS", service.ownFixture("first.json"))
        const cubit = makeHolder(service.moreExtra("", "ALBUMS"))
        compare(cubit.queryText, "")
        verify(cubit.hasEndpoint)
        tryCompare(cubit, "state", SearchCubit.Success)
        compare(titles(cubit), ["First answer"])
    }

    // Two searches side by side, the first answering after the second: the
    // page keeps showing the newer one.
    function test_anOlderSearchAnsweringLaterChangesNothing() {
        service.answer("older", service.ownFixture("first.json"), true)
        service.answer("newer", service.ownFixture("second.json"))
        const cubit = makeHolder()
        cubit.submit("older")
        tryCompare(service, "searches", ["older"])
        cubit.submit("newer")
        tryCompare(cubit, "state", SearchCubit.Success)
        compare(titles(cubit), ["Second answer"])
        published.clear()
        service.release("older")
        settle(cubit)
        compare(published.count, 0, "the older answer publishes nothing")
        compare(titles(cubit), ["Second answer"])
        // Each still wrote its own record.
        compare(service.historyKeys(), ["newer", "older"])
    }

    // The page has left: a search, a next page or suggestions answering
    // after close() publish nothing, and nothing new starts.
    function test_aClosedHolderPublishesNothing_data() {
        return [{ tag: "search" }, { tag: "next page" }, { tag: "suggestions" }]
    }
    function test_aClosedHolderPublishesNothing(data) {
        service.answer("params:SONGS", service.ownFixture("more_first.json"), data.tag === "search")
        service.answer("params:SONGS ctoken:P2", service.ownFixture("more_next.json"), true)
        service.answerSuggestions("d", service.textSuggestions(["d later"]), true)
        const cubit = makeHolder(service.moreExtra("daft punk", "SONGS"))
        if (data.tag === "search") {
            tryCompare(service, "searches", ["params:SONGS"])
        } else {
            tryCompare(cubit, "state", SearchCubit.Success)
            if (data.tag === "next page")
                cubit.loadNext()
            else
                cubit.requestSuggestions("d")
            tryVerify(() => cubit.requestsUnderWay === 1)
        }
        const rowsBefore = titles(cubit)
        published.clear()
        cubit.close()
        verify(cubit.closed)
        service.release(data.tag === "search" ? "params:SONGS" : data.tag === "next page" ? "params:SONGS ctoken:P2" : "d")
        settle(cubit)
        compare(published.count, 0)
        compare(titles(cubit), rowsBefore)
        compare(cubit.suggestions.rowCount(), 0)
        cubit.submit("after")
        cubit.loadNext()
        wait(0)
        compare(published.count, 0, "a closed holder starts nothing")
    }

    function test_anOlderFailureAnsweringLaterChangesNothing() {
        service.fail("older", 500, true)
        service.answer("newer", service.ownFixture("second.json"))
        const cubit = makeHolder()
        cubit.submit("older")
        tryCompare(service, "searches", ["older"])
        cubit.submit("newer")
        tryCompare(cubit, "state", SearchCubit.Success)
        service.release("older")
        settle(cubit)
        compare(cubit.state, SearchCubit.Success)
        compare(titles(cubit), ["Second answer"])
    }

    function test_aNextPageOfAnOlderSearchChangesNothing() {
        service.answer("params:SONGS", service.ownFixture("more_first.json"))
        service.answer("params:SONGS ctoken:P2", service.ownFixture("more_next.json"), true)
        const cubit = makeHolder(service.moreExtra("daft punk", "SONGS"))
        tryCompare(cubit, "state", SearchCubit.Success)
        cubit.loadNext()
        tryCompare(service, "searches", ["params:SONGS", "params:SONGS ctoken:P2"])
        // The offline guard's restore searches again meanwhile.
        cubit.searchAgain()
        tryCompare(cubit, "loadingMore", false)
        tryVerify(() => cubit.state === SearchCubit.Success && cubit.requestsUnderWay === 1)
        service.release("params:SONGS ctoken:P2")
        settle(cubit)
        compare(titles(cubit), ["More one", "More two"])
        verify(cubit.hasContinuation)
    }

    function suggestionRows(cubit) {
        const model = cubit.suggestions
        const out = []
        for (let r = 0; r < model.rowCount(); ++r) {
            const at = model.index(r, 0)
            const isText = model.data(at, Qt.UserRole + 14)
            const history = model.data(at, Qt.UserRole + 16)
            out.push(isText ? (history ? "past: " : "") + model.data(at, Qt.UserRole + 15)
                            : "item: " + model.data(at, Qt.UserRole + 1))
        }
        return out
    }

    function test_suggestionsListTheHistoryThenTheService() {
        service.addHistory("Daft Punk")
        service.addHistory("Queen")
        service.answerSuggestions("daft", service.textSuggestions(["daft punk get lucky"]))
        const cubit = makeHolder()
        cubit.requestSuggestions("")
        tryVerify(() => cubit.suggestions.rowCount() === 2)
        compare(suggestionRows(cubit), ["past: Daft Punk", "past: Queen"])
        compare(service.suggestionInputs, [], "an empty field asks the service nothing")

        cubit.requestSuggestions("daft")
        tryVerify(() => suggestionRows(cubit).length === 2 && suggestionRows(cubit)[1] === "daft punk get lucky")
        compare(suggestionRows(cubit), ["past: Daft Punk", "daft punk get lucky"])
    }

    function test_aSuggestionAnswerThatCannotBeReadListsNothing() {
        service.addHistory("Daft Punk")
        service.answerSuggestions("daft", "{\"contents\": [{\"searchSuggestionsSectionRenderer\": {\"contents\": [1]}}]}")
        const cubit = makeHolder()
        cubit.requestSuggestions("")
        tryVerify(() => cubit.suggestions.rowCount() === 1)
        cubit.requestSuggestions("daft")
        settle(cubit)
        compare(cubit.suggestions.rowCount(), 0)
    }

    function test_onlyTheNewestSuggestionsShow() {
        service.answerSuggestions("d", service.textSuggestions(["d older"]), true)
        service.answerSuggestions("da", service.textSuggestions(["da newer"]))
        const cubit = makeHolder()
        cubit.requestSuggestions("d")
        tryCompare(service, "suggestionInputs", ["d"])
        cubit.requestSuggestions("da")
        tryVerify(() => cubit.suggestions.rowCount() === 1)
        service.release("d")
        settle(cubit)
        compare(suggestionRows(cubit), ["da newer"])
    }

    function test_aSectionsButtonOpensItsMorePage() {
        service.answer("daft punk", service.ownFixture("results.json"))
        const cubit = makeHolder()
        cubit.submit("daft punk")
        tryCompare(cubit, "state", SearchCubit.Success)
        cubit.openMore(1)
        compare(actions.pushed[actions.pushed.length - 1], "/search")
        compare(JSON.parse(actions.lastExtra()),
                { endpoint: { query: "daft punk", params: "ARTISTS" }, isMore: true })
    }
}
