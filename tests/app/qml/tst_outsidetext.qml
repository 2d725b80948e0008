import QtQuick
import QtTest
import Tunora.App
import Tunora.State
import Tunora.Views
import Tunora.Testing

// Text and image addresses from outside through every view that shows them:
// a title holding markup shows as it is, written out, and makes no request;
// a thumbnail that is not http(s) loads nothing.
Item {
    id: root
    width: 1000
    height: 800

    TestKit { id: kit }
    FakePlayback { id: playback }
    FakeSearchService { id: service }
    ModalHost { id: host; anchors.fill: parent }
    Item { id: frame; anchors.fill: parent }

    Component { id: pageView; SectionPageView { width: 1000; height: 700 } }
    Component { id: playerPage; PlayerPage { width: 1000; height: 700 } }
    Component { id: shell; AppShell { width: 800; height: 600 } }
    Component { id: searchPage; SearchPage { width: 900; height: 700 } }
    Component { id: popup; OptionsPopup { parent: frame } }
    Component { id: sentinel; Image { asynchronous: true } }

    TestCase {
        name: "OutsideText"
        when: windowShown

        // The markup's image lies under a folder of the row's own, as the
        // window keeps the images it loaded.
        property string title
        readonly property string file: "file:///etc/hostname"
        readonly property var thumbnails: [{ url: file, width: 60, height: 60 }]

        function cleanup() {
            host.closeAll()
            tryVerify(() => host.shown.length === 0)
            playback.stop()
            service.forget()
        }

        function topWindow() {
            tryVerify(() => host.shown.length > 0 && host.shown[host.shown.length - 1].opened)
            return host.shown[host.shown.length - 1].contentItem
        }
        function song() {
            return { videoId: "v1", title: title, artists: [{ name: title }], thumbnails: thumbnails }
        }
        function shelves(list) {
            return createTemporaryObject(pageView, root, { sectionModel: kit.sections(JSON.stringify(list)) })
        }

        function songTile() {
            return shelves([{ title: "Songs", viewType: "SINGLE_COLUMN",
                              contents: [{ title: title, subtitle: title, videoId: "v1", type: "SONG", thumbnails: thumbnails }] }])
        }
        function sectionHeader() {
            return shelves([{ title: title, strapline: title, thumbnails: thumbnails, trailing: { text: title },
                              viewType: "SINGLE_COLUMN", contents: [{ title: "Song", videoId: "v1", type: "SONG" }] }])
        }
        function cards() {
            return shelves([{ title: "Albums", viewType: "ROW",
                              contents: [{ title: title, subtitle: title, type: "ALBUM", endpoint: { browseId: "MPRE1" },
                                           thumbnails: thumbnails }] }])
        }
        function songWindow() {
            Modals.songWindowRequested(kit.value(JSON.stringify(song())))
            return topWindow()
        }
        function playlistWindow() {
            Modals.openPlaylistWindow(kit.value(JSON.stringify(
                { playlistId: "PL1", title: title, subtitle: title, thumbnails: thumbnails, isPredefined: true })))
            return topWindow()
        }
        function artistsWindow() {
            Modals.openArtists(kit.value(JSON.stringify([{ name: title, id: "UC1" }])), file)
            return topWindow()
        }
        function addToPlaylistWindow() {
            kit.setOwnPlaylists(JSON.stringify({ CSTMPL1: { title: title, thumbnails: thumbnails, songs: [song()] } }))
            Modals.openAddToPlaylist(kit.value(JSON.stringify(song())))
            return topWindow()
        }
        function optionsPopup() {
            const view = createTemporaryObject(popup, root, {
                song: kit.value(JSON.stringify(song())), anchorPosition: Qt.point(500, 100), anchorSize: Qt.size(40, 40) })
            view.open()
            tryVerify(() => view.opened)
            return view.contentItem
        }
        function nowPlaying() {
            playback.start()
            playback.queueSong(kit.value(JSON.stringify(song())))
            return createTemporaryObject(playerPage, root)
        }
        function miniPlayer() {
            Router.go("/")
            playback.start()
            playback.queueSong(kit.value(JSON.stringify(song())))
            const view = createTemporaryObject(shell, root)
            const bar = findChild(view, "miniPlayer")
            tryVerify(() => bar.visible)
            return bar
        }
        function searchSuggestions() {
            service.answerSuggestions("daft", service.textSuggestions([title]))
            const page = createTemporaryObject(searchPage, root)
            const field = findChild(page, "searchField")
            tryVerify(() => field.activeFocus)
            for (const key of "daft")
                keyClick(key)
            return findChild(page, "suggestionList")
        }

        // The Text items and the images under `item`.
        function collect(item, found) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.textFormat !== undefined && typeof child.text === "string")
                    found.texts.push(child)
                if (child.sourceSize !== undefined && child.status !== undefined && child.source !== undefined)
                    found.images.push(String(child.source))
                // A thumbnail's fall-back chain: what it has tried or will.
                if (child.chain && typeof child.chain !== "string")
                    for (let j = 0; j < child.chain.length; ++j)
                        found.images.push(String(child.chain[j]))
                collect(child, found)
            }
            return found
        }
        function exact(item) {
            return collect(item, { texts: [], images: [] }).texts.filter(t => t.text === title)
        }

        // `least`: how many of the view's texts show the title itself (the
        // options popup shows none of the song's texts).
        function test_titlesShowLiterallyAndThumbnailsStayLocal_data() {
            return [
                { tag: "song tile", view: songTile, least: 2 },
                { tag: "section header", view: sectionHeader, least: 3 },
                { tag: "cards", view: cards, least: 1 },
                { tag: "song window", view: songWindow, least: 1 },
                { tag: "playlist window", view: playlistWindow, least: 2 },
                { tag: "artists window", view: artistsWindow, least: 1 },
                { tag: "add-to-playlist window", view: addToPlaylistWindow, least: 1 },
                { tag: "options popup", view: optionsPopup, least: 0 },
                { tag: "now-playing", view: nowPlaying, least: 1 },
                { tag: "mini player", view: miniPlayer, least: 1 },
                { tag: "search suggestions", view: searchSuggestions, least: 1 },
            ]
        }
        function test_titlesShowLiterallyAndThumbnailsStayLocal(data) {
            const folder = "/" + data.tag.replace(/ /g, "-")
            kit.serveImage(folder + "/x.png")
            title = '<b>x</b><img src="' + kit.base + folder + '/x.png">'
            const asked = kit.requestedPaths().length
            const view = data.view()
            verify(view)
            tryVerify(() => exact(view).length >= data.least, 5000, "the view shows the title")
            waitForRendering(view)

            const found = collect(view, { texts: [], images: [] })
            for (const text of found.texts) {
                if (text.text.indexOf("<img") < 0)
                    continue
                compare(text.textFormat, Text.PlainText, "plain text: " + text.text)
                if (text.text === title)
                    verify(text.implicitWidth > 0)
            }
            for (const source of found.images)
                verify(source === "" || source.startsWith("http://") || source.startsWith("https://"),
                       "an image loads " + source)

            // An image asked for after the view is built has arrived: the
            // view's own requests went out before it.
            const after = folder + "/sentinel.png"
            kit.serveImage(after)
            const last = createTemporaryObject(sentinel, root, { source: kit.base + after })
            tryCompare(last, "status", Image.Ready, 5000)
            compare(kit.requestedPaths().slice(asked).filter(p => p !== after), [])
        }
    }
}
