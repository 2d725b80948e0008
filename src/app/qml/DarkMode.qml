pragma Singleton
import QtQuick
import Tunora.State

// Dark mode as the controls see it: the settings' theme mode, the system
// mode following the platform's palette.
QtObject {
    readonly property bool isDarkMode: ThemeState.dark
    readonly property color subtitleColor: isDarkMode ? Qt.rgba(1, 1, 1, 150 / 255) : Qt.rgba(0, 0, 0, 150 / 255)
}
