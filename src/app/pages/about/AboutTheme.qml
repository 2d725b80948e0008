pragma Singleton
import QtQuick

// The About page's own sizes and colours, over the theme's.
QtObject {
    readonly property int inset: 24
    readonly property int imageSize: 120
    readonly property int imageRadius: 16
    readonly property int imageGap: 24
    readonly property int nameSize: 28
    readonly property int nameWeight: 700
    readonly property int versionGap: 8
    readonly property int versionSize: 16
    readonly property int linkGap: 24
    readonly property int linkRadius: 8
    readonly property int linkPaddingX: 24
    readonly property int linkPaddingY: 12
    readonly property int linkIconSize: 20
    readonly property int linkIconGap: 8
    readonly property int linkTextSize: 16
    readonly property color grey: Qt.rgba(0.6196, 0.6196, 0.6196, 1)
}
