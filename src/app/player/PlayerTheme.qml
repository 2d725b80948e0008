pragma Singleton
import QtQuick

// The now-playing page's tokens: its theme (darkTheme), and the sizes and
// colours of its lyrics panel, queue drawer and moving background.
QtObject {
    // Lyrics panel.
    readonly property int lyricsInset: 16
    readonly property int noLyricsSize: 24
    readonly property color noLyricsColour: Qt.rgba(1, 1, 1, 0.5)
    readonly property color lyricsText: "#ffffff"
    readonly property int plainSize: 34
    readonly property real plainSpacing: 0.2
    readonly property real lineHeight: 1.5
    readonly property int plainSideInset: 24
    readonly property int plainEndInset: 60
    readonly property real plainFadeFrom: 0.08
    readonly property real plainFadeTo: 0.92
    readonly property real syncedFadeFrom: 0.15
    readonly property real syncedFadeTo: 0.85
    // Room above the first and under the last line: the window's height
    // divided by this, so that any line can reach the middle.
    readonly property real syncedEndRoom: 2.5
    readonly property int lineSideInset: 32
    readonly property int lineEndInset: 16
    readonly property int currentSize: 38
    readonly property int otherSize: 28
    readonly property real currentSpacing: 0.5
    readonly property real otherSpacing: -0.3
    readonly property real syncedLineHeight: 1.4
    readonly property color otherLine: Qt.rgba(1, 1, 1, 0.35)
    // Material blue accent: the outer ring of the current line's glow.
    readonly property color glowAccent: "#448aff"
    readonly property int styleChange: 400
    readonly property int follow: 700
    readonly property int resumeDelay: 1500
    // How far one notch of the wheel scrolls the synced lyrics.
    readonly property int lyricsWheelStep: 120
    readonly property int glowHalfCycle: 2000
    readonly property real glowLow: 0.2
    readonly property real glowHigh: 0.9

    // Queue drawer.
    readonly property int drawerMostWidth: 400
    readonly property int drawerMargin: 50
    readonly property int drawerTint: 70
    readonly property int drawerBlur: 48
    readonly property int drawerHeaderHeight: 56
    readonly property int drawerTitleSize: 20
    readonly property int drawerCloseInset: 8
    readonly property int rowHeight: 66
    readonly property int artworkSize: 50
    readonly property int artworkRadius: 8
    readonly property color currentVeil: Qt.rgba(0, 0, 0, 0.6)
    readonly property int noteSize: 34
    readonly property int noteOffset: 8
    readonly property int placeholderNote: 32
    readonly property int rowGap: 12
    readonly property int rowSideInset: 16
    readonly property int titleSize: 16
    readonly property int subtitleSize: 13
    readonly property color dropLine: "#ffffff"
    // How close to an edge of the list a dragged row scrolls it, and how
    // fast (pixels per second at the edge itself).
    readonly property int autoScrollZone: 48
    readonly property int autoScrollSpeed: 600

    // Background.
    readonly property int backgroundCycle: 8000
    readonly property int backgroundFade: 800

    // The now-playing page's theme (darkTheme): dark with white as the
    // primary colour whatever the settings' mode, on a black base.
    readonly property NowPlayingTheme darkTheme: NowPlayingTheme {}
    component NowPlayingTheme: QtObject {
        readonly property color base: "#000000"
        readonly property color primary: "#ffffff"
        readonly property color text: "#ffffff"
        readonly property color subtitle: Qt.rgba(1, 1, 1, 0.7)
        readonly property color faint: Qt.rgba(1, 1, 1, 0.5)
        readonly property color track: Qt.rgba(1, 1, 1, 0.24)
        readonly property color buffered: Qt.rgba(1, 1, 1, 0.45)
        // Material red accent.
        readonly property color favourite: "#ff5252"
        readonly property color overlay: Qt.rgba(1, 1, 1, 0.12)
        // Deep purple 900, deep purple 700, purple 800, indigo 900: the
        // background's colours until the artwork gives its own.
        readonly property var backgroundColors: ["#311b92", "#512da8", "#6a1b9a", "#1a237e"]
        // The background's gradient over the base: where its last colour
        // stands, and how much of the base shows through.
        readonly property real backgroundMidStop: 0.55
        readonly property real backgroundOpacity: 0.85

        // The page's sizes. Wider than wideBreakpoint the body has two
        // columns, the artwork's taking wideColumnShare of it, each inset
        // by wideInset; narrower, one column inset by narrowInset at the
        // sides and narrowBottomInset below.
        readonly property int wideBreakpoint: 800
        readonly property real wideColumnShare: 5 / 11
        readonly property int wideInset: 40
        readonly property int narrowInset: 24
        readonly property int narrowBottomInset: 20
        readonly property int headerMargin: 8
        readonly property int headerHeight: 48
        readonly property int closeIconSize: 28
        readonly property int sideIconSize: 24
        readonly property int skipIconSize: 32
        readonly property int unavailableTextSize: 18
        readonly property int unavailableGap: 12
        readonly property int artworkRadius: 12
        readonly property int artworkShadowRadius: 16
        readonly property int artworkShadowSamples: 25
        readonly property int artworkShadowOffset: 4
        readonly property color artworkShadow: Qt.rgba(0, 0, 0, 0.4)
        readonly property int titleSize: 24
        readonly property int subtitleSize: 15
        readonly property int titleGap: 2
        readonly property int titleRowGap: 4
        readonly property int seekBarGap: 30
        readonly property int transportGap: 20
        // The play and pause disc: a white disc with a black icon.
        readonly property int discSize: 64
        readonly property int discIconSize: 32
        readonly property int discRingSize: 28
        readonly property color disc: "#ffffff"
        readonly property color discPressed: "#dddddd"
        readonly property color discIcon: "#000000"
    }
}
