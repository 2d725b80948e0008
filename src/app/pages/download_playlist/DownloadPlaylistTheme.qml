pragma Singleton
import QtQuick

// The downloaded-playlist page's own sizes and colours, over the theme's.
QtObject {
    readonly property int contentMaxWidth: 1000
    // Above this width the header sets picture and content side by side.
    readonly property int rowHeaderWidth: 600
    readonly property int looseSongsSquare: 200
    readonly property int looseSongsRadius: 3
    readonly property int pictureSize: 225
    readonly property int pictureRadius: 8
    readonly property int buttonRadius: 8
    readonly property int playAllTextSize: 18
    readonly property int menuIconSize: 20
    readonly property int rowPictureWidth: 50
    readonly property int rowPictureRadius: 3
    readonly property color lostColor: "red"
    readonly property color ordinarySubtitle: Qt.rgba(0.6196, 0.6196, 0.6196, 250 / 255)
}
