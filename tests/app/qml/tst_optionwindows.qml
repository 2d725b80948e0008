import QtQuick
import QtTest
import Tunora.App
import Tunora.Views
import Tunora.Testing

// The option windows of the library on the program window, over fake
// library answers: the playlist window's library row, the add-to-playlist
// window's ticks and taps, and the create-playlist window it leads to.
Item {
    id: root
    width: 1000
    height: 800

    TestKit { id: kit }
    ModalHost { id: host; anchors.fill: parent }

    TestCase {
        name: "OptionWindows"
        when: windowShown

        readonly property string song: '{"videoId":"v1","title":"Morning Light"}'

        function cleanup() {
            host.closeAll()
            tryVerify(() => host.shown.length === 0)
        }
        function topWindow() {
            tryVerify(() => host.shown.length > 0 && host.shown[host.shown.length - 1].opened)
            return host.shown[host.shown.length - 1]
        }

        function test_libraryRowFollowsTheLibrary_data() {
            return [
                { tag: "saved", library: '{"PL1":{"title":"Saved"}}', label: "Remove From Library" },
                { tag: "not saved", library: '{}', label: "Add To Library" },
            ]
        }
        function test_libraryRowFollowsTheLibrary(data) {
            kit.setLibrary(data.library)
            Modals.openPlaylistWindow(kit.value('{"playlistId":"PL1","title":"Saved","isPredefined":true}'))
            const window = topWindow()
            compare(findChild(window.contentItem, "libraryRow").label, data.label)
        }

        // The Share rows close their window and hand over the exact link; a
        // playlist of the user's own has no link to offer.
        function test_shareRows_data() {
            return [
                { tag: "song", song: true, json: '{"videoId":"v1","title":"Morning Light"}', link: "/watch?v=v1" },
                { tag: "playlist", song: false, json: '{"playlistId":"PL1","title":"Saved","isPredefined":true}', link: "/playlist?list=PL1" },
                { tag: "artist", song: false, json: '{"type":"ARTIST","title":"Band","endpoint":{"browseId":"UC1"}}', link: "/channel/UC1" },
                { tag: "own playlist", song: false, json: '{"playlistId":"CSTMPL1","title":"Mine","isPredefined":false}', link: "" },
            ]
        }
        function test_shareRows(data) {
            const before = kit.shared().length
            if (data.song)
                Modals.songWindowRequested(kit.value(data.json))
            else
                Modals.openPlaylistWindow(kit.value(data.json))
            const window = topWindow()
            const row = findChild(window.contentItem, "shareRow")
            if (data.link === "") {
                verify(!row.visible)
                return
            }
            verify(row.visible)
            mouseClick(row)
            tryVerify(() => !window.visible)
            compare(kit.shared().slice(before), [kit.musicOrigin() + data.link])
        }

        function test_addToPlaylist() {
            kit.setOwnPlaylists('{"CSTMPL1":{"title":"Road","songs":[{"videoId":"v1"}]},"CSTMPL2":{"title":"New"}}')
            Modals.openAddToPlaylist(kit.value(song))
            const window = topWindow()
            const list = findChild(window.contentItem, "playlistList")
            compare(list.count, 2)
            tryVerify(() => list.itemAtIndex(1) !== null)
            // The playlist that holds the song takes no tap.
            mouseClick(list.itemAtIndex(0))
            wait(50)
            compare(kit.additions(), [])
            verify(window.opened)
            mouseClick(list.itemAtIndex(1))
            tryVerify(() => !window.visible)
            compare(kit.additions(), ["CSTMPL2"])
            compare(kit.messages().slice(-1), ["Added to Playlist"])
        }

        // A playlist row counts its songs by the catalogue's plural rules.
        function test_addToPlaylistCountsSongs() {
            kit.setOwnPlaylists('{"CSTMPL1":{"title":"None"},"CSTMPL2":{"title":"One","songs":[{"videoId":"a"}]},'
                                + '"CSTMPL3":{"title":"Two","songs":[{"videoId":"a"},{"videoId":"b"}]}}')
            Modals.openAddToPlaylist(kit.value(song))
            const list = findChild(topWindow().contentItem, "playlistList")
            const counts = []
            for (let i = 0; i < 3; ++i) {
                tryVerify(() => list.itemAtIndex(i) !== null)
                counts.push(findChild(list.itemAtIndex(i), "playlistSongCount").text)
            }
            compare(counts, ["No Songs", "1 Song", "2 Songs"])
        }

        // The rows' labels follow the interface language; the windows'
        // titles are fixed English.
        function test_labelsFollowTheLanguage_data() {
            return [
                { tag: "song", song: true, json: '{"videoId":"v1","title":"Morning Light"}', title: "Song Options" },
                { tag: "artist", song: false, json: '{"type":"ARTIST","title":"Band","endpoint":{"browseId":"UC1"}}', title: "Playlist Options" },
            ]
        }
        function test_labelsFollowTheLanguage(data) {
            kit.setLanguage("it")
            try {
                if (data.song)
                    Modals.songWindowRequested(kit.value(data.json))
                else
                    Modals.openPlaylistWindow(kit.value(data.json))
                const window = topWindow()
                compare(window.title, data.title)
                compare(findChild(window.contentItem, "shareRow").label, "Condividi")
            } finally {
                kit.setLanguage("en")
            }
        }

        function test_createPlaylistFromTheAddWindow() {
            kit.setOwnPlaylists('{}')
            Modals.openAddToPlaylist(kit.value(song))
            const adding = topWindow()
            compare(findChild(adding.contentItem, "playlistList").count, 0)
            mouseClick(findChild(adding.contentItem, "createPlaylistButton"))
            tryVerify(() => host.shown.length === 1 && host.shown[0] !== adding && host.shown[0].opened)
            const creating = host.shown[0]
            const field = findChild(creating.contentItem, "playlistNameField")
            field.forceActiveFocus()
            keyClick(Qt.Key_T)
            keyClick(Qt.Key_R)
            mouseClick(findChild(creating.contentItem, "createButton"))
            tryVerify(() => !creating.visible)
            compare(kit.messages().slice(-1), ["Morning Light added to tr"])
        }
    }
}
