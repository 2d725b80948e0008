pragma Singleton
import QtQuick

// The downloading page's own sizes, over the theme's.
QtObject {
    readonly property int contentMaxWidth: 1000
    readonly property int pictureWidth: 50
    readonly property int pictureRadius: 3
    readonly property int sectionInset: 20
    readonly property int sectionBottom: 8
    readonly property int barGap: 8
}
