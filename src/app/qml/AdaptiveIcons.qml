pragma Singleton
import QtQuick

// The program's icons: ligature names of the Material Icons font. An icon is
// drawn by AdaptiveIcon { name: AdaptiveIcons.play }.
QtObject {
    readonly property string fontFamily: "Material Icons"
    readonly property string back: "arrow_back"
    readonly property string chevron_left: "chevron_left"
    readonly property string chevron_right: "chevron_right"
    readonly property string chevron_down: "expand_more"
    readonly property string more_vertical: "more_vert"
    readonly property string play: "play_arrow"
    readonly property string pause: "pause"
    readonly property string shuffle: "shuffle"
    readonly property string more_horizontal: "more_horiz"
    readonly property string skip_next: "skip_next"
    readonly property string skip_previous: "skip_previous"
    readonly property string repeat_all: "repeat"
    readonly property string repeat_one: "repeat_one"
    readonly property string heart: "favorite_border"
    readonly property string heart_fill: "favorite"
    readonly property string queue: "queue_music"
    readonly property string queue_add: "queue"
    readonly property string playlist_play: "playlist_play"
    readonly property string library_add: "library_add"
    readonly property string library_add_check: "library_add_check"
    readonly property string download: "download"
    readonly property string downloading: "downloading"
    readonly property string delete_: "delete"
    readonly property string sync: "sync"
    readonly property string share: "share"
    readonly property string album: "album"
    readonly property string people: "people"
    readonly property string radio: "radar"
    readonly property string wifi_off_rounded: "wifi_off"
    // The shell's destinations.
    readonly property string home: "home"
    readonly property string home_filled: "home"
    readonly property string search: "search"
    readonly property string library_music: "library_music"
    readonly property string settings: "settings"
    readonly property string refresh: "refresh"
    // saved pages
    readonly property string note_list: "queue_music"
    readonly property string history: "history"
    // The download pages.
    readonly property string music_note: "music_note"
    readonly property string restore: "restore"
}
