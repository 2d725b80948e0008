pragma Singleton
import QtQuick

// The home page's own sizes and colours, over the theme's.
QtObject {
    readonly property int titleSize: 20
    // Above the first shelf and under the last.
    readonly property int feedInset: 8
    // Under the last shelf while the feed continues: room to scroll to the end.
    readonly property int continuationSpace: 50
    readonly property int chipsLead: 16
    readonly property int chipGap: 8
    readonly property int chipRadius: 10
    readonly property int chipPaddingX: 16
    readonly property int chipPaddingY: 8
    // The theme's grey at 30 %.
    readonly property color chipFill: Qt.rgba(0.6196, 0.6196, 0.6196, 0.3)
    readonly property int dialogRadius: 28
    readonly property int dialogPadding: 24
    readonly property int dialogMaxWidth: 420

    readonly property string appTitle: "Tunora Music"
    readonly property string supportTitle: "Support Tunora Music"
    readonly property string supportText: "This app requires time and hard work to develop and maintain. If you enjoy using Tunora Music, please consider supporting the developer."
    readonly property string maybeLater: "Maybe Later"
    readonly property string support: "Support"
}
