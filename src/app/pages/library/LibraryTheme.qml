pragma Singleton
import QtQuick

// The library page's own sizes, colours and icons.
QtObject {
    readonly property int titleSize: 20
    readonly property int actionIconSize: 25
    // The grid: columns at most this wide, this far apart, this far from
    // the page's edges; each card 0.8 times as wide as high.
    readonly property int maxCardWidth: 200
    readonly property int gap: 16
    readonly property int padding: 16
    readonly property real cardAspect: 0.8
    readonly property int cardRadius: 12
    readonly property int textGap: 8
    readonly property int subtitleSize: 12
    readonly property int iconSize: 40
    readonly property int mosaicSize: 200
    readonly property color pictureBackground: Qt.rgba(0.6196, 0.6196, 0.6196, 0.1)

    readonly property string history: "history"
    readonly property string noteList: "queue_music"
    readonly property string importExport: "import_export"
    readonly property string add: "add"
}
