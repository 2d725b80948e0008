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
    readonly property bool isRow: width > 600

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
        columnSpacing: 4
        rowSpacing: !header.isRow && reading.hasThumbnails ? 4 : 0

        Item {
            objectName: "playlistMosaic"
            Layout.alignment: header.isRow ? Qt.AlignTop : Qt.AlignHCenter
            implicitWidth: reading.songCount > 0 ? 225 : 200
            implicitHeight: implicitWidth

            PlaylistThumbnail {
                visible: reading.songCount > 0
                songs: reading.songs
                size: 225
                radius: 8
                headerImages: true
                cornerColor: header.color
            }
            Rectangle {
                objectName: "playlistPlaceholder"
                visible: reading.songCount === 0
                anchors.fill: parent
                radius: 3
                color: AppTheme.greyColor
                AdaptiveIcon {
                    anchors.centerIn: parent
                    name: AdaptiveIcons.note_list
                    size: 48
                    color: AppTheme.primary
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: header.isRow ? Qt.AlignTop : Qt.AlignHCenter
            Layout.leftMargin: 8
            Layout.topMargin: 4
            spacing: 0

            Text {
                objectName: "playlistCount"
                Layout.fillWidth: true
                Layout.topMargin: 4
                Layout.bottomMargin: 4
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
                Layout.bottomMargin: 8
                visible: reading.songCount > 0
                radius: 8
                leftPadding: 16
                rightPadding: 16
                topPadding: 10
                bottomPadding: 10
                backgroundColor: AppTheme.primary
                foregroundColor: AppTheme.primaryText
                text: "Play All"
                onClicked: reading.playAll()
                contentItem: Row {
                    spacing: 8
                    AdaptiveIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: AdaptiveIcons.play
                        size: 24
                        color: playAll.foregroundColor
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: playAll.text
                        textFormat: Text.PlainText
                        color: playAll.foregroundColor
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 18
                    }
                }
            }
        }
    }
}
