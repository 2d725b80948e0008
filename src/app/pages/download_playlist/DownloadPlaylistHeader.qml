import QtQuick
import QtQuick.Layouts
import Tunora.Views
import Tunora.L10n

// The downloaded collection's header card: its picture (the grey square for
// the loose songs, an album's cover, a playlist's mosaic), its number of
// songs, Play All and the menu button. Wider than 600 the picture and the
// content stand side by side, the content left-aligned; otherwise they stack,
// centred.
Adaptivecard {
    id: header
    objectName: "downloadPlaylistHeader"
    property string type
    property int songCount: 0
    property var thumbnails: []
    signal playAllRequested()
    signal menuRequested()
    // The view's own sizes, over the theme's scale.
    QtObject {
        id: local
        // Above this width the header sets picture and content side by side.
        readonly property int rowHeaderWidth: 600
        readonly property int looseSongsSquare: 200
        readonly property int looseSongsRadius: AppTheme.radiusXs
        readonly property int pictureSize: 225
        readonly property int pictureRadius: AppTheme.radiusS
        readonly property int buttonRadius: AppTheme.radiusS
        readonly property int playAllTextSize: AppTheme.textButton
    }

    readonly property bool isRow: width > local.rowHeaderWidth
    readonly property bool loose: type === "SONGS" && songCount > 0

    padding: AppTheme.spacing

    GridLayout {
        id: layout
        // The card's inner width: the card takes its height from this.
        width: header.width - 2 * (header.padding + AppTheme.cardMargin)
        columns: header.isRow ? 2 : 1
        columnSpacing: AppTheme.spaceXs
        rowSpacing: AppTheme.spacing

        DownloadPicture {
            Layout.alignment: header.isRow ? Qt.AlignVCenter : Qt.AlignHCenter
            size: header.loose ? local.looseSongsSquare : local.pictureSize
            radius: header.loose ? local.looseSongsRadius : local.pictureRadius
            plain: header.loose
            thumbnails: header.thumbnails
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: header.isRow ? Qt.AlignVCenter : Qt.AlignHCenter
            spacing: AppTheme.spaceXs
            Text {
                objectName: "downloadPlaylistCount"
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceXs
                Layout.bottomMargin: AppTheme.spaceXs
                horizontalAlignment: header.isRow ? Text.AlignLeft : Text.AlignHCenter
                text: (S.localeName, S.nSongs(header.songCount))
                textFormat: Text.PlainText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                color: AppTheme.surfaceText
                font: AppTheme.bodyLarge
            }
            Flow {
                Layout.fillWidth: header.isRow
                Layout.alignment: header.isRow ? Qt.AlignLeft : Qt.AlignHCenter
                spacing: AppTheme.spaceS
                AdaptiveFilledButton {
                    objectName: "playAllButton"
                    visible: header.songCount > 0
                    radius: local.buttonRadius
                    backgroundColor: AppTheme.primary
                    foregroundColor: AppTheme.primaryText
                    text: "Play All"
                    onClicked: header.playAllRequested()
                    contentItem: Row {
                        spacing: AppTheme.spaceS
                        AdaptiveIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: AdaptiveIcons.play
                            size: AppTheme.iconSize
                            color: AppTheme.primaryText
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Play All"
                            textFormat: Text.PlainText
                            font.family: AppTheme.fontFamily
                            font.pixelSize: local.playAllTextSize
                            color: AppTheme.primaryText
                        }
                    }
                }
                AdaptiveIconButton {
                    objectName: "downloadPlaylistMenu"
                    color: AppTheme.primary
                    background: Rectangle {
                        radius: width / 2
                        color: AppTheme.greyColor
                    }
                    icon.name: AdaptiveIcons.more_vertical
                    onClicked: header.menuRequested()
                }
            }
        }
    }
}
