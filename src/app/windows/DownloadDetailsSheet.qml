import QtQuick
import QtQuick.Controls
import Tunora.Views
import Tunora.L10n

// A downloaded collection's sheet, for the collection as it was when the
// sheet opened: play next, add to queue, restore its missing songs, and
// delete its songs (after its confirm; No leaves the sheet open).
BottomSheet {
    id: sheet
    // The DownloadCollection map, as Modals hands it over.
    property var collection

    DownloadSheetActions {
        id: actions
        collection: sheet.collection
        onCloseRequested: sheet.close()
    }

    contentItem: BottomModalLayout {
        objectName: "downloadDetailsSheet"
        maximumHeight: sheet.parent.height * 0.8
        title: AdaptiveListTile {
            width: parent.width
            horizontalPadding: 0
            verticalPadding: 0
            activeFocusOnTab: false
            title: actions.title
            subtitle: actions.subtitle
            leading: Component {
                DownloadPicture {
                    size: 50
                    radius: actions.songCount > 0 ? 8 : 10
                    thumbnails: actions.thumbnails
                }
            }
        }
        AdaptiveListTile {
            objectName: "sheetPlayNext"
            width: parent.width
            compact: true
            title: S.Play_Next
            leading: Component { AdaptiveIcon { name: AdaptiveIcons.playlist_play; color: AppTheme.iconColor } }
            onTapped: {
                sheet.close()
                actions.playNext()
            }
        }
        AdaptiveListTile {
            objectName: "sheetAddToQueue"
            width: parent.width
            compact: true
            title: S.Add_To_Queue
            leading: Component { AdaptiveIcon { name: AdaptiveIcons.queue_add; color: AppTheme.iconColor } }
            onTapped: {
                sheet.close()
                actions.addToQueue()
            }
        }
        AdaptiveListTile {
            objectName: "sheetRestore"
            width: parent.width
            compact: true
            title: S.Restore_Missing_Songs
            leading: Component { AdaptiveIcon { name: AdaptiveIcons.restore; color: AppTheme.iconColor } }
            onTapped: {
                sheet.close()
                actions.restoreCollection()
            }
        }
        AdaptiveListTile {
            objectName: "sheetDeleteAll"
            width: parent.width
            compact: true
            title: S.Delete_All_Songs
            leading: Component { AdaptiveIcon { name: AdaptiveIcons.delete_; color: AppTheme.iconColor } }
            onTapped: actions.deleteCollection()
        }
    }
}
