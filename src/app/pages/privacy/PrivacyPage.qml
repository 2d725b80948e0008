import QtQuick
import QtQuick.Controls
import Tunora.State
import Tunora.Views
import Tunora.L10n

// The privacy page: whether plays and searches are recorded, and the
// deletes of either history, each after the confirm sheet. A delete that
// went through reports itself once as a bottom message.
FocusScope {
    id: page
    objectName: "privacyPage"
    property var extra

    PrivacyCubit { id: holder }

    Connections {
        target: holder
        function onPublished() {
            if (holder.lastAction === PrivacyCubit.PlaybackDeleted)
                BottomMessage.showText(S.Playback_History_Deleted)
            else if (holder.lastAction === PrivacyCubit.SearchDeleted)
                BottomMessage.showText(S.Search_History_Deleted)
            else
                return
            holder.consumeAction()
        }
    }

    AdaptiveScaffold {
        anchors.fill: parent
        appBar: AdaptiveAppBar { title: "Privacy" }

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

                GroupTitle { width: parent.width; text: "Playback" }
                SettingSwitchTile {
                    objectName: "privacyPlaybackSwitch"
                    width: parent.width
                    title: S.Enable_Playback_History
                    icon: AdaptiveIcons.history
                    first: true
                    value: holder.playbackHistory
                    onChangeRequested: value => holder.togglePlaybackHistory(value)
                }
                SettingTile {
                    objectName: "privacyDeletePlayback"
                    width: parent.width
                    title: S.Delete_Playback_History
                    icon: AdaptiveIcons.playlist_remove
                    last: true
                    onTapped: holder.confirmClearPlaybackHistory()
                }
                GroupTitle { width: parent.width; text: "Search" }
                SettingSwitchTile {
                    objectName: "privacySearchSwitch"
                    width: parent.width
                    title: S.Enable_Search_History
                    icon: AdaptiveIcons.saved_search
                    first: true
                    value: holder.searchHistory
                    onChangeRequested: value => holder.toggleSearchHistory(value)
                }
                SettingTile {
                    objectName: "privacyDeleteSearch"
                    width: parent.width
                    title: S.Delete_Search_History
                    icon: AdaptiveIcons.cancel
                    last: true
                    onTapped: holder.confirmClearSearchHistory()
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
}
