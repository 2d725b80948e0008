pragma Singleton
import QtQuick

// The update dialogs' sizes.
QtObject {
    readonly property int maxWidth: 420
    readonly property int margin: 24
    readonly property int radius: 28
    readonly property int padding: 24
    readonly property int ringGap: 16
    readonly property int versionGap: 12
    readonly property int contentMaxHeight: 400
    readonly property real quoteRadius: 8
}
