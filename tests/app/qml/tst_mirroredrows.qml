import QtQuick
import QtTest
import Tunora.App
import Tunora.Testing

// Song rows, cards, shelf headers and the app bar in either reading
// direction: a title's side is the layout's, whatever script it is written
// in, and the back arrow points to where reading starts.
Item {
    id: root
    width: 800
    height: 600
    property bool mirrored: false
    LayoutMirroring.enabled: mirrored
    LayoutMirroring.childrenInherit: true

    TestKit { id: kit }
    Component { id: pageView; SectionPageView { width: 800; height: 500 } }
    Component { id: appBar; AdaptiveAppBar { width: 800; canGoBack: true } }
    ListView { id: noRows }
    Component {
        id: searchHeader
        SearchRow {
            width: 800
            index: 0
            cubit: null
            view: noRows
        }
    }

    TestCase {
        name: "MirroredRows"
        when: windowShown

        function cleanup() { root.mirrored = false }

        // A text as read: the marks and isolates that keep the parts of a
        // line of facts in their own directions draw nothing.
        function plain(text) {
            return typeof text === "string" ? text.replace(/[\u200e\u200f\u2066-\u2069]/g, "") : text
        }

        function textShowing(item, text) {
            if (plain(item.text) === text && item.effectiveHorizontalAlignment !== undefined)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = textShowing(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        function test_rowTextTakesTheLayoutsSide_data() {
            return [
                { tag: "Latin, left to right", mirrored: false, title: "Morning Light", side: Text.AlignLeft },
                { tag: "Latin, right to left", mirrored: true, title: "Morning Light", side: Text.AlignRight },
                { tag: "Urdu, left to right", mirrored: false, title: "صبح کی روشنی", side: Text.AlignLeft },
                { tag: "Urdu, right to left", mirrored: true, title: "صبح کی روشنی", side: Text.AlignRight },
            ]
        }
        // An episode, so that the row shows its description line too.
        function test_rowTextTakesTheLayoutsSide(data) {
            root.mirrored = data.mirrored
            const song = { title: data.title, subtitle: data.title + " • 3:10", videoId: "v1", type: "EPISODE",
                           description: data.title + " " + data.title }
            const view = createTemporaryObject(pageView, root, {
                sectionModel: kit.sections(JSON.stringify([{ title: data.title + " hits", strapline: data.title + " radio",
                                                             viewType: "SINGLE_COLUMN", contents: [song] }]))
            })
            tryVerify(() => findChild(view, "songTile") !== null)
            const tile = findChild(view, "songTile")
            for (const text of [song.title, song.subtitle, song.description]) {
                const shown = textShowing(tile, text)
                verify(shown, "no text shows " + text)
                compare(shown.effectiveHorizontalAlignment, data.side, text)
            }
            for (const text of [data.title + " hits", data.title + " radio"]) {
                const shown = textShowing(view, text)
                verify(shown, "no shelf header shows " + text)
                compare(shown.effectiveHorizontalAlignment, data.side, text)
            }
        }

        // A search shelf's title stands at the start, its "Show all" at the
        // end, whatever script the title is written in.
        function test_searchShelfTitleTakesTheLayoutsSide_data() { return test_rowTextTakesTheLayoutsSide_data() }
        function test_searchShelfTitleTakesTheLayoutsSide(data) {
            root.mirrored = data.mirrored
            const view = createTemporaryObject(searchHeader, root, {
                model: { isHeader: true, firstInCard: true, lastInCard: false, title: data.title,
                         trailingText: "Show all", section: 0 }
            })
            const title = textShowing(view, data.title)
            verify(title, "no shelf title shows " + data.title)
            compare(title.effectiveHorizontalAlignment, data.side)
        }

        function test_cardTextTakesTheLayoutsSide_data() { return test_rowTextTakesTheLayoutsSide_data() }
        function test_cardTextTakesTheLayoutsSide(data) {
            root.mirrored = data.mirrored
            const album = { title: data.title, subtitle: data.title + " 2024", type: "ALBUM", endpoint: { browseId: "MPRE1" } }
            const view = createTemporaryObject(pageView, root, {
                sectionModel: kit.sections(JSON.stringify([{ title: "Albums", viewType: "ROW", contents: [album] }]))
            })
            tryVerify(() => textShowing(view, data.title) !== null)
            const title = textShowing(view, data.title)
            compare(title.effectiveHorizontalAlignment, data.side)
            const subtitle = textShowing(view, album.subtitle)
            verify(subtitle, "no card subtitle shows " + album.subtitle)
            compare(subtitle.effectiveHorizontalAlignment, data.side)
        }

        function test_theBackArrowPointsToWhereReadingStarts_data() {
            return [
                { tag: "left to right", mirrored: false, icon: "arrow_back", side: Text.AlignLeft },
                { tag: "right to left", mirrored: true, icon: "arrow_forward", side: Text.AlignRight },
            ]
        }
        function test_theBackArrowPointsToWhereReadingStarts(data) {
            root.mirrored = data.mirrored
            const bar = createTemporaryObject(appBar, root, { title: "Coastline" })
            const back = findChild(bar, "backButton")
            verify(back && back.visible)
            compare(back.icon.name, data.icon)
            const title = textShowing(bar, "Coastline")
            verify(title)
            compare(title.effectiveHorizontalAlignment, data.side)
        }
    }
}
