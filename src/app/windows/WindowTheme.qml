pragma Singleton
import QtQuick

// The tokens of the option windows and sheets.
QtObject {
    readonly property color barrier: Qt.rgba(0, 0, 0, 0.54)
    // The glass frame is dark in both themes.
    readonly property color glass: Qt.rgba(0.19, 0.19, 0.19, 0.85)
    readonly property color glassBorder: Qt.rgba(1, 1, 1, 0.1)
    readonly property color glassDivider: Qt.rgba(1, 1, 1, 0.12)
    readonly property color glassText: "#ffffff"
    readonly property color glassSubtitle: Qt.rgba(1, 1, 1, 0.7)
    readonly property color glassHover: Qt.rgba(1, 1, 1, 0.08)
    readonly property color artworkPlaceholder: "#212121"
    readonly property int glassRadius: 20
    readonly property int openDuration: 200
    readonly property int sheetMaxWidth: 600
    readonly property int sheetRadius: 16
    readonly property color danger: "#f44336"
    // The anchored options popup.
    readonly property color popupBarrier: Qt.rgba(0, 0, 0, 0.26)
    // White at 10 % over the blur of what lies behind; with no blur (no
    // shader effects) the popup is an opaque dark grey (AppTheme.panelColor),
    // so that its text stays readable over any page.
    readonly property color popupGlass: Qt.rgba(1, 1, 1, 0.1)
    readonly property color popupPanel: Qt.rgba(0.16, 0.16, 0.16, 0.9)
    readonly property color popupBorder: Qt.rgba(1, 1, 1, 0.15)
    readonly property color popupIcon: Qt.rgba(1, 1, 1, 0.8)
    readonly property color popupChevron: Qt.rgba(1, 1, 1, 0.3)
    readonly property color popupDivider: Qt.rgba(1, 1, 1, 0.1)
    readonly property int popupRadius: 12
    readonly property int popupDuration: 150
    readonly property int popupWidth: 200
    // Above the first row and below the last.
    readonly property int popupPaddingY: 6
    readonly property int popupBlur: 60
    readonly property real popupBorderWidth: 0.5
    readonly property int popupRowHeight: 40
    readonly property int popupRowInset: 14
    readonly property int popupRowIconSize: 15
    readonly property int popupChevronSize: 12
    readonly property int popupDividerInset: 10
    // Fields of the option windows: white at 10 %.
    readonly property color fieldFill: Qt.rgba(1, 1, 1, 0.1)
    // The import progress dialog, the same in both themes.
    readonly property color importBackground: "#1e1e1e"
    readonly property color importDone: "#4caf50"
    readonly property color importFailed: "#f44336"
    // Icon names beside AdaptiveIcons'.
    readonly property string person: "person"
    readonly property string add: "add"
    readonly property string link: "link"
    readonly property string check_circle: "check_circle"
    readonly property string error: "error"
    readonly property string music_note: "music_note"
}
