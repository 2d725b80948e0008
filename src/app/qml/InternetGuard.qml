import QtQuick
import QtQuick.Controls
import Tunora.State
import Tunora.L10n

// Wraps a page that needs the music service: after a request of the client
// fails, the offline screen lies over the page (which stays built beneath)
// until Retry or until the service answers again. The page hears of both
// through wentOffline() and restored().
Item {
    id: guard
    default property alias content: page.data
    readonly property bool offline: guardState.offline
    signal wentOffline()
    signal restored()

    InternetGuardState {
        id: guardState
        onWentOffline: guard.wentOffline()
        onRestored: guard.restored()
    }

    Item {
        id: page
        anchors.fill: parent
    }

    // The offline screen hides the page and takes its input. It is drawn
    // on the window's background: the page background is transparent, and
    // the page would show through it.
    Rectangle {
        objectName: "offlineScreen"
        anchors.fill: parent
        visible: guardState.offline
        color: AppTheme.background
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }

        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * AppTheme.offlineGap, implicitWidth)
            spacing: AppTheme.offlineGap

            AdaptiveIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: AdaptiveIcons.wifi_off_rounded
                size: AppTheme.offlineIconSize
                color: AppTheme.greyColor
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, guard.width - 2 * AppTheme.offlineGap)
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: S.No_Internet_Connection
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.offlineTextSize
                font.weight: Font.Bold
                color: AppTheme.backgroundText
            }
            AdaptiveFilledButton {
                objectName: "goToDownloads"
                anchors.horizontalCenter: parent.horizontalCenter
                text: S.Go_To_Downloads
                onClicked: Router.go("/saved/downloads_page")
            }
            AdaptiveOutlinedButton {
                objectName: "retry"
                anchors.horizontalCenter: parent.horizontalCenter
                icon.name: AdaptiveIcons.refresh
                text: S.Retry
                onClicked: guardState.retry()
            }
        }
    }
}
