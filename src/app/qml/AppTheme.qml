pragma Singleton
import QtQuick
import Tunora.State

// The design tokens every view reads by name: the colours of the light and
// dark themes, the type scale, spacing.
QtObject {
    id: theme

    // The settings' theme mode; the system mode follows the platform's
    // palette.
    readonly property bool dark: ThemeState.dark

    // Light: the neutral tones that a black seed gives a Material 3 scheme.
    // (A QML property may not be named on<Upper>: that is a handler.)
    readonly property color primary: dark ? "#ffffff" : "#000000"
    readonly property color primaryText: dark ? "#000000" : "#ffffff"
    readonly property color secondary: dark ? "#ffffff" : "#5d5f5f"
    readonly property color error: "#f44336"
    readonly property color surface: dark ? "#000000" : "#fcf8f8"
    readonly property color surfaceText: dark ? "#ffffff" : "#1c1b1b"
    readonly property color background: dark ? "#121212" : "#fcf8f8"
    readonly property color backgroundText: dark ? "#ffffff" : "#1c1b1b"
    readonly property color surfaceContainerLow: dark ? "#000000" : "#f6f2f2"
    readonly property color outline: dark ? "#8e9192" : "#747878"
    // Pages draw nothing of their own: the window's background shows through.
    // (primary and pageBackground are the two colours the controls read of
    // the current theme.)
    readonly property color pageBackground: "transparent"
    readonly property color bodyColor: surfaceText
    readonly property color iconColor: surfaceText

    // Material palette grey 500 (#9e9e9e) at the alphas the styles use.
    readonly property color greyColor: Qt.rgba(0.6196, 0.6196, 0.6196, 100 / 255)
    readonly property color subtitleColor: Qt.rgba(0.6196, 0.6196, 0.6196, 200 / 255)
    readonly property color darkModeSubtitleColor: dark ? Qt.rgba(1, 1, 1, 150 / 255) : Qt.rgba(0, 0, 0, 150 / 255)

    // Navigation rail.
    readonly property color railLabel: Qt.rgba(0, 0, 0, 0.6)
    readonly property color railLabelSelected: "#000000"
    readonly property color railIcon: dark ? "#ffffff" : "#000000"
    readonly property color railIconSelected: dark ? "#000000" : "#ffffff"
    readonly property color railIndicator: dark ? "#ffffff" : "#000000"
    readonly property int railLabelSize: 11

    // The program's own text styles (defaultFontStyle and its variants):
    // Poppins once loaded, the fallback face until then. A text takes one
    // as `font: AppTheme.smallTextStyle` and its colour beside it
    // (bodyColor; subtitleColor for the subtitle style).
    readonly property string fontFamily: FontState.family
    readonly property int smallTextSize: 13
    readonly property int mediumTextSize: 24
    readonly property int bigTextSize: 30
    readonly property int subtitleTextSize: 15
    readonly property font defaultFontStyle: Qt.font({ family: fontFamily })
    readonly property font smallTextStyle: Qt.font({ family: fontFamily, pixelSize: smallTextSize, weight: 400 })
    readonly property font mediumTextStyle: Qt.font({ family: fontFamily, pixelSize: mediumTextSize, weight: 900 })
    readonly property font mediumTextStyleRegular: Qt.font({ family: fontFamily, pixelSize: mediumTextSize, weight: 400 })
    readonly property font bigTextStyle: Qt.font({ family: fontFamily, pixelSize: bigTextSize, weight: 900 })
    readonly property font subtitleTextStyle: Qt.font({ family: fontFamily, pixelSize: subtitleTextSize, weight: 400 })

    // Type scale (appTextTheme): the platform's face, no family of its own.
    // Line heights are multiples of the size, for Text.lineHeight with
    // Text.ProportionalHeight; the label roles draw at alpha 200 of 255
    // (labelColor).
    function scale(size, weight, spacing) { return Qt.font({ pixelSize: size, weight: weight, letterSpacing: spacing }) }
    readonly property font displayLarge: scale(57, 400, -0.25)
    readonly property font displayMedium: scale(45, 400, 0)
    readonly property font displaySmall: scale(36, 400, 0)
    readonly property font headlineLarge: scale(32, 400, 0)
    readonly property font headlineMedium: scale(28, 400, 0)
    readonly property font headlineSmall: scale(24, 400, 0)
    readonly property font titleLarge: scale(22, 400, 0)
    readonly property font titleMedium: scale(16, 500, 0.15)
    readonly property font titleSmall: scale(14, 500, 0.1)
    readonly property font bodyLarge: scale(16, 400, 0.5)
    readonly property font bodyMedium: scale(14, 400, 0.25)
    readonly property font bodySmall: scale(12, 400, 0.4)
    readonly property font labelLarge: scale(14, 600, 0.1)
    readonly property font labelMedium: scale(12, 500, 0.5)
    readonly property font labelSmall: scale(11, 500, 0.5)
    readonly property var lineHeights: ({
        displayLarge: 64 / 57, displayMedium: 52 / 45, displaySmall: 44 / 36,
        headlineLarge: 40 / 32, headlineMedium: 36 / 28, headlineSmall: 32 / 24,
        titleLarge: 28 / 22, titleMedium: 24 / 16, titleSmall: 20 / 14,
        bodyLarge: 24 / 16, bodyMedium: 20 / 14, bodySmall: 16 / 12,
        labelLarge: 20 / 14, labelMedium: 16 / 12, labelSmall: 16 / 11
    })
    readonly property color labelColor: Qt.rgba(surfaceText.r, surfaceText.g, surfaceText.b, 200 / 255)

    // Controls.
    readonly property int appBarHeight: 50
    readonly property int cardRadius: 8
    readonly property int cardPadding: 12
    readonly property int cardMargin: 1
    readonly property int tileRadius: 4
    readonly property int tileGap: 16
    readonly property int tileIconSize: 28
    readonly property int tileIconSizeCompact: 24
    readonly property int tileTitleSize: 16
    readonly property int tileTitleSizeCompact: 14
    readonly property int tileSubtitleSize: 14
    readonly property int tileSubtitleSizeCompact: 12
    readonly property int tileDescriptionSize: 14
    readonly property int tileDescriptionSizeCompact: 12
    readonly property int tileTextGap: 4
    readonly property int tileTextGapCompact: 2
    readonly property int tilePaddingX: 16
    readonly property int tilePaddingY: 8
    readonly property real progressStroke: 4.5
    readonly property int progressSize: 40
    readonly property int iconSize: 24
    readonly property int iconButtonSize: 40
    readonly property int buttonHeight: 40
    readonly property int buttonRadius: 20
    readonly property int buttonPaddingX: 24
    readonly property int fieldHeight: 48
    readonly property int fieldRadius: 12
    readonly property color fieldFill: dark ? "#1f1f1f" : "#ece8e8"
    readonly property color hintColor: outline
    readonly property color hoverOverlay: dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
    readonly property color pressedOverlay: dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(0, 0, 0, 0.12)
    readonly property color cardColor: dark ? "#1c1c1c" : "#f1eded"
    readonly property color dividerColor: dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.12)
    // The keyboard focus ring (FocusRing.qml): the accent colour, and white
    // on the dark surfaces that are dark in both themes (the glass windows,
    // the now-playing page, the mini player).
    readonly property color focusRing: primary
    readonly property color focusRingOnDark: "#ffffff"
    readonly property int focusRingWidth: 2
    readonly property int focusRingGap: 2

    // A panel that lays a tint over a blur of what lies behind it (the
    // option windows, the options popup, the queue drawer): where the blur
    // is drawn, its tint; where it cannot be (the software scene graph runs
    // no shader effects), `solid` at full opacity, so that nothing behind
    // the panel shows through its rows.
    function panelColor(tint, solid, blurred) {
        return blurred ? tint : Qt.rgba(solid.r, solid.g, solid.b, 1)
    }

    // The offline screen.
    readonly property int offlineIconSize: 80
    readonly property int offlineTextSize: 18
    readonly property int offlineGap: 20

    // The floating message: on the primary colour at 90%, the text in the
    // scheme's background colour, which contrasts with it in both themes.
    readonly property color messageBackground: Qt.rgba(primary.r, primary.g, primary.b, 0.9)
    readonly property color messageText: background
    readonly property int messageRadius: 8
    readonly property int messagePadding: 14
    readonly property int messageMargin: 16
    readonly property int messageMaxWidth: 560
    readonly property int messageFade: 150

    // The spacing scale: the gaps, margins and paddings of the views, in
    // steps from the hairline gap up; `spacing` is its S step.
    readonly property int spaceXxs: 2
    readonly property int spaceXs: 4
    readonly property int spaceS: 8
    readonly property int spaceM: 12
    readonly property int spaceL: 16
    readonly property int spaceXl: 20
    readonly property int spaceXxl: 24
    readonly property int spaceXxxl: 40
    readonly property int spacing: spaceS
    // Corner radii: the small pictures' corners, the cards' and buttons',
    // the larger cards', the program's picture, the dialogs', and a pill's
    // (more than half of any bar that takes it, so its ends are round).
    readonly property int radiusXs: 3
    readonly property int radiusS: 8
    readonly property int radiusM: 12
    readonly property int radiusL: 16
    readonly property int radiusXl: 28
    readonly property int radiusPill: 50
    // Text sizes by role, smallest first: captions and second lines, small
    // labels, body text and rows' titles, large body text, the buttons'
    // titles, the pages' headings, headlines, and the large names.
    readonly property int textCaption: 12
    readonly property int textLabel: 13
    readonly property int textBody: 14
    readonly property int textBodyLarge: 16
    readonly property int textButton: 18
    readonly property int textHeading: 20
    readonly property int textHeadline: 24
    readonly property int textDisplay: 28
    // Between a page's failure text and its Retry button.
    readonly property int failureGap: 20
    readonly property int themeAnimation: 200
    readonly property int pageTurn: 300
    readonly property int railBreakpoint: 450
    readonly property int navigationBarHeight: 72

    // The mini player: its colour until the artwork's palette is known.
    readonly property color miniPlayerColor: "#202020"
    readonly property int miniPlayerMaxWidth: 500
    // How much of the pages' bottom the mini player covers: its height while
    // it shows, else 0 (the shell keeps it). A page's list takes it as its
    // bottom margin, so that its last row scrolls clear of the bar.
    property real miniPlayerInset: 0
}
