import QtQuick
import QtQuick.Controls
import Tunora.State
import Tunora.Views
import Tunora.L10n

// The backup and restore page: Backup opens the part selector and backs up
// what was ticked (saved as a file or shared); Restore lets the user pick a
// backup file and restores it. Each outcome shows once as a bottom message.
FocusScope {
    id: page
    objectName: "backupStoragePage"
    property var extra

    BackupStorageCubit { id: holder }

    Connections {
        target: holder
        function onPublished() {
            if (holder.result !== BackupStorageCubit.None)
                BottomMessage.showText(holder.message)
        }
    }

    Component {
        id: selector
        BackupSelector {
            labels: holder.partLabels()
            onChosen: (action, parts) => holder.backup(action, parts)
            onClosed: destroy()
        }
    }

    AdaptiveScaffold {
        anchors.fill: parent
        appBar: AdaptiveAppBar { title: S.Backup_And_Restore }

        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: rows.height + 2 * AppTheme.spacing
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: rows
                y: AppTheme.spacing
                width: Math.min(scroller.width, SettingTheme.contentMaxWidth) - 2 * AppTheme.tilePaddingX
                x: (scroller.width - width) / 2

                GroupTitle { width: parent.width; text: S.Backup_And_Restore }
                SettingTile {
                    objectName: "backupRow"
                    width: parent.width
                    title: S.Backup
                    icon: AdaptiveIcons.backup
                    first: true
                    onTapped: selector.createObject(page).open()
                }
                SettingTile {
                    objectName: "restoreRow"
                    width: parent.width
                    title: S.Restore
                    icon: AdaptiveIcons.restore
                    last: true
                    trailing: holder.restoring ? restoringRing : null
                    onTapped: holder.restore()
                }
                // The room under the last row; a Column lays out no item of
                // zero width.
                Item {
                    readonly property int laidOutWidth: 1
                    width: laidOutWidth
                    height: AppTheme.miniPlayerInset
                }
            }
        }
    }

    Component {
        id: restoringRing
        AdaptiveProgressRing {
            width: SettingTheme.iconSize
            height: SettingTheme.iconSize
        }
    }
}
