pragma Singleton
import QtQuick

// The downloads page's own sizes, over the theme's.
QtObject {
    readonly property int contentMaxWidth: 1000
    readonly property int pictureSize: 50
    readonly property int looseSongsRadius: 3
    readonly property int rowMargin: 4
}
