pragma Singleton
import QtQuick
import Tunora.State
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

    // The program's own text styles; the family is Poppins once loaded.
    readonly property string fontFamily: FontState.family
    readonly property int smallTextSize: 13
    readonly property int mediumTextSize: 24
    readonly property int bigTextSize: 30
    readonly property int subtitleTextSize: 15

    // Type scale (size, weight).
    readonly property var titleLarge: ({ size: 22, weight: 400 })
    readonly property var titleMedium: ({ size: 16, weight: 500 })
    readonly property var bodyMedium: ({ size: 14, weight: 400 })
    readonly property var labelLarge: ({ size: 14, weight: 600 })

    readonly property int spacing: 8
    readonly property int themeAnimation: 200
    readonly property int pageTurn: 300
    readonly property int railBreakpoint: 450
}
