pragma Singleton
import QtQuick

// The library cards' picture background, which the rounded pictures' case
// reads as well.
QtObject {
    readonly property color pictureBackground: Qt.rgba(0.6196, 0.6196, 0.6196, 0.1)
}
