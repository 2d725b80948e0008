pragma Singleton
import QtQuick

// The tokens of the shared views, over the theme's: sizes of rows, cards
// and shelves, and the few colours of their own.
QtObject {
    readonly property bool dark: AppTheme.dark

    // Material grey 500 at 90 %: subtitles and badges of rows and cards.
    readonly property color subtitleGrey: Qt.rgba(0.6196, 0.6196, 0.6196, 0.9)
    // Grey at 10 %: under a card's image while it loads.
    readonly property color imageBackground: Qt.rgba(0.6196, 0.6196, 0.6196, 0.1)
    readonly property color imagePlaceholder: dark ? "#212121" : "#e0e0e0"
    readonly property color imagePlaceholderIcon: dark ? "#ffffff" : "#616161"
    readonly property color hoverOverlay: dark ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(0, 0, 0, 0.05)
    readonly property color link: dark ? "#90caf9" : "#1565c0"
    readonly property color danger: "#f44336"

    readonly property int tileInset: 16
    readonly property int tileGap: 16
    readonly property int tileMinHeight: 56
    readonly property int rowImageWidth: 50
    readonly property int shelfInset: 8
    readonly property int cardGap: 8
    readonly property int cardInset: 12
    readonly property int cardRadius: 8
    readonly property int songPageWidth: 350
    readonly property int scrollDuration: 300

    readonly property int shelfTitleSize: 20
    readonly property int straplineSize: 14
    readonly property int cardSubtitleSize: 13
    readonly property int rowTitleSize: 16
    readonly property int rowSubtitleSize: 14
    // The icon over a page's empty text.
    readonly property int emptyIconSize: 56

    // Icon names beside AdaptiveIcons'.
    readonly property string music_note: "music_note"
    readonly property string explicit_: "explicit"
    readonly property string close: "close"
    readonly property string title_: "title"
    readonly property string history: "history"
}
