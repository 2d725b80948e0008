import QtQuick
import QtQuick.Layouts
import Tunora.Views
import Tunora.L10n

// The card at the top of a saved list (the favourites, a playlist of the
// user's): the mosaic of its first covers, its number of songs and "Play
// All". Above 600 wide the mosaic stands beside the texts, which start at
// the leading edge; at 600 or less it stands above them, centred. With no
// songs the mosaic is a grey box with a note-list icon and there is no
// "Play All".
Adaptivecard {
    id: header
    objectName: "playlistHeader"
    // The map shown: {"songs": a list} or a playlist's record (its Value).
    property var playlist
    readonly property bool isRow: width > rowMinWidth

    // The card's own sizes, over the theme's scale.
    readonly property int rowMinWidth: 600
    readonly property int mosaicSize: 225
    readonly property int placeholderSize: 200
    readonly property int placeholderIconSize: 48
    // Between the button's text and its edges, above and below.
    readonly property int buttonPaddingY: 10

    padding: 0
    implicitHeight: layout.implicitHeight + 2 * AppTheme.cardMargin

    PlaylistHeaderModel {
        id: reading
        playlist: header.playlist
    }

    GridLayout {
        id: layout
        width: parent.width
        columns: header.isRow ? 2 : 1
        columnSpacing: AppTheme.spaceXs
        rowSpacing: !header.isRow && reading.hasThumbnails ? AppTheme.spaceXs : 0

        Item {
            objectName: "playlistMosaic"
            Layout.alignment: header.isRow ? Qt.AlignTop : Qt.AlignHCenter
            implicitWidth: reading.songCount > 0 ? header.mosaicSize : header.placeholderSize
            implicitHeight: implicitWidth

            PlaylistThumbnail {
                visible: reading.songCount > 0
                songs: reading.songs
                size: header.mosaicSize
                radius: AppTheme.radiusS
                headerImages: true
                cornerColor: header.color
            }
            Rectangle {
                objectName: "playlistPlaceholder"
                visible: reading.songCount === 0
                anchors.fill: parent
                radius: AppTheme.radiusXs
                color: AppTheme.greyColor
                AdaptiveIcon {
                    anchors.centerIn: parent
                    name: AdaptiveIcons.note_list
                    size: header.placeholderIconSize
                    color: AppTheme.primary
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: header.isRow ? Qt.AlignTop : Qt.AlignHCenter
            Layout.leftMargin: AppTheme.spaceS
            Layout.topMargin: AppTheme.spaceXs
            spacing: 0

            Text {
                objectName: "playlistCount"
                Layout.fillWidth: true
                Layout.topMargin: AppTheme.spaceXs
                Layout.bottomMargin: AppTheme.spaceXs
                horizontalAlignment: header.isRow ? Text.AlignLeft : Text.AlignHCenter
                text: (S.localeName, S.nSongs(reading.songCount))
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: AppTheme.surfaceText
                font: AppTheme.titleMedium
            }
            AdaptiveFilledButton {
                id: playAll
                objectName: "playAllButton"
                Layout.alignment: header.isRow ? Qt.AlignLeft : Qt.AlignHCenter
                Layout.bottomMargin: AppTheme.spaceS
                visible: reading.songCount > 0
                radius: AppTheme.radiusS
                leftPadding: AppTheme.spaceL
                rightPadding: AppTheme.spaceL
                topPadding: header.buttonPaddingY
                bottomPadding: header.buttonPaddingY
                backgroundColor: AppTheme.primary
                foregroundColor: AppTheme.primaryText
                text: "Play All"
                onClicked: reading.playAll()
                contentItem: Row {
                    spacing: AppTheme.spaceS
                    AdaptiveIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: AdaptiveIcons.play
                        size: AppTheme.iconSize
                        color: playAll.foregroundColor
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: playAll.text
                        textFormat: Text.PlainText
                        color: playAll.foregroundColor
                        font.family: AppTheme.fontFamily
                        font.pixelSize: AppTheme.textButton
                    }
                }
            }
        }
    }
}
