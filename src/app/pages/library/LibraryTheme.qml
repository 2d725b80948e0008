pragma Singleton
import QtQuick

// The library cards' picture background, which the rounded pictures' case
// reads as well: the shared views' grey under a card's image.
QtObject {
    readonly property color pictureBackground: ViewTheme.imageBackground
}
