import QtQuick
import QtQuick.Controls
import Tunora.State
import Tunora.Views
import Tunora.L10n

// The Settings tab's root page: grouped rows to the player, music-service,
// backup, privacy and About pages (each reached with go, so the branch's
// stack is "/settings" and the target), the manual update check and the
// support page. Only "About" and "Check for Update" follow the language.
FocusScope {
    id: page
    objectName: "settingsPage"
    property var extra

    // The update check is its own singleton; a build without it leaves the
    // row without an action.
    readonly property bool hasUpdateCheck: typeof UpdateCheck !== "undefined"
    readonly property bool checking: hasUpdateCheck && UpdateCheck.checking

    function checkForUpdate() {
        // A check under way is waited for, not started again.
        if (hasUpdateCheck && !UpdateCheck.checking)
            UpdateCheck.manualCheck()
    }

    SettingsSystemCubit { id: holder }

    AdaptiveScaffold {
        anchors.fill: parent
        appBar: AdaptiveAppBar {
            automaticallyImplyLeading: false
            title: S.Settings
            titleItem: Component {
                Text {
                    objectName: "settingsTitle"
                    text: S.Settings
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: AppTheme.fontFamily
                    font.pixelSize: SettingTheme.appBarTitleSize
                    font.weight: SettingTheme.appBarTitleWeight
                    color: AppTheme.surfaceText
                }
            }
        }

        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: rows.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: rows
                width: Math.min(scroller.width, SettingTheme.contentMaxWidth)
                x: (scroller.width - width) / 2

                GroupTitle { width: parent.width; text: "General" }
                SettingTile {
                    objectName: "settingsPlayer"
                    width: parent.width
                    title: "Player"
                    icon: AdaptiveIcons.play
                    first: true
                    last: true
                    onTapped: Router.go("/settings/player")
                }
                GroupTitle { width: parent.width; text: "Services" }
                SettingTile {
                    objectName: "settingsServices"
                    width: parent.width
                    title: "Youtube Music"
                    icon: AdaptiveIcons.play_circle_filled
                    first: true
                    last: true
                    onTapped: Router.go("/settings/services/devuduv")
                }
                GroupTitle { width: parent.width; text: "Storage & Privacy" }
                SettingTile {
                    objectName: "settingsBackup"
                    width: parent.width
                    title: "Backup and storage"
                    icon: AdaptiveIcons.cloud_upload
                    first: true
                    onTapped: Router.go("/settings/backup_storage")
                }
                SettingTile {
                    objectName: "settingsPrivacy"
                    width: parent.width
                    title: "Privacy"
                    icon: AdaptiveIcons.privacy_tip
                    last: true
                    onTapped: Router.go("/settings/privacy")
                }
                GroupTitle { width: parent.width; text: "Updates & About" }
                SettingTile {
                    objectName: "settingsAbout"
                    width: parent.width
                    title: S.About
                    icon: AdaptiveIcons.info
                    first: true
                    onTapped: Router.go("/settings/about")
                }
                SettingTile {
                    objectName: "settingsUpdate"
                    width: parent.width
                    title: S.Check_For_Update
                    icon: AdaptiveIcons.update
                    trailing: page.checking ? checkingRing : null
                    onTapped: page.checkForUpdate()
                }
                SettingTile {
                    objectName: "settingsSupport"
                    width: parent.width
                    title: "Support"
                    icon: AdaptiveIcons.heart_fill
                    last: true
                    onTapped: WebPages.openSupport()
                }
                // The room under the last row; a Column lays out no item of
                // zero width.
                Item {
                    readonly property int laidOutWidth: 1
                    width: laidOutWidth
                    height: SettingTheme.listBottomSpace + AppTheme.miniPlayerInset
                }
            }
        }
    }

    Component {
        id: checkingRing
        AdaptiveProgressRing {
            objectName: "settingsUpdateChecking"
            width: SettingTheme.iconSize
            height: SettingTheme.iconSize
        }
    }
}
