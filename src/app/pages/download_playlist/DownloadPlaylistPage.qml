import QtQuick
import QtQuick.Controls
import Tunora.State
import Tunora.Views
import Tunora.L10n

// One downloaded collection: the header, then its songs by status. On
// opening the page checks the collection's files once. A row swiped open
// offers Remove; the confirm sheet asks before the song leaves the
// collection.
FocusScope {
    id: page
    objectName: "downloadPlaylistPage"
    property var extra
    // The page's own sizes, over the theme's scale.
    QtObject {
        id: local
        readonly property int contentMaxWidth: 1000
    }

    DownloadPlaylistCubit {
        id: holder
        extra: page.extra
    }

    AdaptiveScaffold {
        anchors.fill: parent
        appBar: AdaptiveAppBar {
            titleItem: Item {
                implicitHeight: AppTheme.appBarHeight
                Text {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width)
                    visible: holder.state === PageCubit.Success
                    text: holder.type === "SONGS" ? S.Songs : holder.title
                    textFormat: Text.PlainText
                    font: AppTheme.titleLarge
                    color: AppTheme.surfaceText
                    elide: Text.ElideRight
                }
            }
        }

        Item {
            anchors.fill: parent

            AdaptiveProgressRing {
                anchors.centerIn: parent
                visible: holder.state === PageCubit.Loading
            }
            Text {
                objectName: "playlistNotAvailable"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 2 * AppTheme.spacing)
                visible: holder.state === PageCubit.Error
                text: S.Playlist_Not_Available
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: AppTheme.backgroundText
                font: AppTheme.bodyLarge
            }

            ListView {
                id: list
                objectName: "downloadPlaylistSongs"
                anchors.fill: parent
                visible: holder.state === PageCubit.Success
                model: holder.songs
                clip: true
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.DragOverBounds
                bottomMargin: AppTheme.miniPlayerInset + AppTheme.spaceXl
                ScrollBar.vertical: ScrollBar {}
                header: Item {
                    width: list.width
                    implicitHeight: header.implicitHeight + AppTheme.spacing * 2
                    DownloadPlaylistHeader {
                        id: header
                        x: (parent.width - width) / 2
                        y: AppTheme.spacing
                        width: Math.min(parent.width - 2 * AppTheme.spacing, local.contentMaxWidth)
                        type: holder.type
                        songCount: holder.songCount
                        thumbnails: holder.thumbnails
                        onPlayAllRequested: holder.playAll()
                        onMenuRequested: holder.openSheet()
                    }
                }
                delegate: Item {
                    id: row
                    required property int index
                    required property string videoId
                    required property string title
                    required property string subtitle
                    required property string status
                    required property string thumbnail
                    required property real imageHeight
                    required property string description
                    width: list.width
                    implicitHeight: swipe.implicitHeight

                    SwipeRow {
                        id: swipe
                        x: (row.width - width) / 2
                        width: Math.min(row.width, local.contentMaxWidth)
                        key: row.videoId
                        onRemoveRequested: key => holder.remove(key)
                        DownloadedSongTile {
                            width: swipe.width
                            title: row.title
                            subtitle: row.subtitle
                            status: row.status
                            thumbnail: row.thumbnail
                            imageHeight: row.imageHeight
                            description: row.description
                            onTapped: holder.play(row.index)
                            onLongPressed: holder.openSongWindow(row.index)
                            onSecondaryTapped: holder.openSongWindow(row.index)
                            onRedownloadRequested: holder.redownload(row.index)
                        }
                    }
                }
            }
        }
    }
}
