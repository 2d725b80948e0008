import QtQuick
import QtQuick.Controls
import Tunora.Views
import Tunora.L10n

// The downloads sheet: the running downloads, restoring the songs whose
// files are missing, and deleting every download (after its confirm; No
// leaves the sheet open).
BottomSheet {
    id: sheet

    DownloadSheetActions {
        id: actions
        onCloseRequested: sheet.close()
    }

    contentItem: BottomModalLayout {
        objectName: "downloadsSheet"
        maximumHeight: sheet.parent.height * 0.8
        title: AdaptiveListTile {
            width: parent.width
            horizontalPadding: 0
            verticalPadding: 0
            activeFocusOnTab: false
            title: S.Downloads
            leading: Component {
                DownloadPicture {
                    size: 50
                    radius: 10
                    icon: AdaptiveIcons.download
                }
            }
        }
        AdaptiveListTile {
            objectName: "sheetDownloading"
            width: parent.width
            compact: true
            title: S.Downloading
            leading: Component { AdaptiveIcon { name: AdaptiveIcons.downloading; color: AppTheme.iconColor } }
            onTapped: {
                actions.openDownloading()
                sheet.close()
            }
        }
        AdaptiveListTile {
            objectName: "sheetRestore"
            width: parent.width
            compact: true
            title: S.Restore_Missing_Songs
            leading: Component { AdaptiveIcon { name: AdaptiveIcons.sync; color: AppTheme.iconColor } }
            onTapped: {
                sheet.close()
                actions.restoreAll()
            }
        }
        AdaptiveListTile {
            objectName: "sheetDeleteAll"
            width: parent.width
            compact: true
            title: S.Delete_All_Songs
            leading: Component { AdaptiveIcon { name: AdaptiveIcons.delete_; color: AppTheme.iconColor } }
            onTapped: actions.deleteAll()
        }
    }
}
