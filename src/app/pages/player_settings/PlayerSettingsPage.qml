import QtQuick
import Tunora.Views

// The player settings page: its title over a list that has no rows in this
// system.
FocusScope {
    id: page
    objectName: "playerSettingsPage"
    property var extra

    PlayerSettingsCubit { id: holder }

    AdaptiveScaffold {
        anchors.fill: parent
        appBar: AdaptiveAppBar { title: "Player" }

        ListView {
            objectName: "playerSettingsList"
            width: Math.min(parent.width, SettingTheme.contentMaxWidth)
            height: parent.height
            anchors.horizontalCenter: parent.horizontalCenter
            model: 0
        }
    }
}
