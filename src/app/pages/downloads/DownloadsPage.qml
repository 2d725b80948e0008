import QtQuick
import QtQuick.Controls
import Tunora.State
import Tunora.Views
import Tunora.L10n

// The downloads page: the downloaded collections, the loose songs first and
// then by title. A row opens its collection's page; a long press or a right
// click opens its sheet; the bar's menu button opens the downloads sheet.
// Without any download a line says so.
FocusScope {
    id: page
    objectName: "downloadsPage"
    property var extra
    // The page's own sizes, over the theme's scale.
    QtObject {
        id: local
        readonly property int contentMaxWidth: 1000
        readonly property int pictureSize: 50
        readonly property int looseSongsRadius: AppTheme.radiusXs
        readonly property int rowMargin: AppTheme.spaceXs
    }

    DownloadsCubit { id: holder }

    AdaptiveScaffold {
        anchors.fill: parent
        appBar: AdaptiveAppBar {
            titleItem: Item {
                implicitHeight: AppTheme.appBarHeight
                Text {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 2 * menu.width)
                    text: S.Downloads
                    textFormat: Text.PlainText
                    font: AppTheme.titleLarge
                    color: AppTheme.surfaceText
                    elide: Text.ElideRight
                }
                AdaptiveIconButton {
                    id: menu
                    objectName: "downloadsMenu"
                    anchors.right: parent.right
                    anchors.rightMargin: AppTheme.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    icon.name: AdaptiveIcons.more_vertical
                    onClicked: holder.openDownloadsSheet()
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
                objectName: "downloadsError"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 2 * AppTheme.spacing)
                visible: holder.state === PageCubit.Error
                text: holder.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: AppTheme.backgroundText
                font: AppTheme.bodyLarge
            }

            EmptyState {
                objectName: "downloadsEmpty"
                anchors.centerIn: parent
                width: parent.width - 2 * AppTheme.spacing
                icon: AdaptiveIcons.download
                text: (S.localeName, S.nSongs(0))
                visible: holder.state === PageCubit.Success && holder.collections.count === 0
            }

            ListView {
                id: list
                objectName: "downloadsList"
                anchors.fill: parent
                visible: holder.state === PageCubit.Success
                model: holder.collections
                clip: true
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                bottomMargin: AppTheme.miniPlayerInset
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: row
                    required property int index
                    required property string collectionId
                    required property string title
                    required property string type
                    required property int songCount
                    required property var thumbnails
                    width: list.width
                    implicitHeight: tile.implicitHeight + 2 * local.rowMargin

                    AdaptiveListTile {
                        id: tile
                        objectName: "downloadRow"
                        x: (row.width - width) / 2
                        y: local.rowMargin
                        width: Math.min(row.width, local.contentMaxWidth)
                        title: row.type === "SONGS" ? S.Songs : row.title
                        subtitle: (S.localeName, S.nSongs(row.songCount))
                        leading: Component {
                            DownloadPicture {
                                size: local.pictureSize
                                radius: row.type === "SONGS" ? local.looseSongsRadius : 0
                                plain: row.type === "SONGS"
                                icon: AdaptiveIcons.music_note
                                thumbnails: row.thumbnails
                            }
                        }
                        trailing: Component {
                            AdaptiveIcon {
                                name: tile.LayoutMirroring.enabled ? AdaptiveIcons.chevron_left : AdaptiveIcons.chevron_right
                                color: AppTheme.iconColor
                            }
                        }
                        onTapped: holder.open(row.index)
                        onLongPressed: holder.openSheet(row.index)
                        onSecondaryTapped: holder.openSheet(row.index)
                    }
                }
            }
        }
    }
}
