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
}
