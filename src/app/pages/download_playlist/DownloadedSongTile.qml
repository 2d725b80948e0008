import QtQuick
import Tunora.Views
import Tunora.L10n

// One song of a downloaded collection: its picture, title and the line its
// status gives ("File not found" in red with a refresh button, "Downloading",
// "Queued", else the ordinary subtitle). Only a downloaded song plays on a
// tap and opens its window on a long press or right click.
AdaptiveInkWell {
    id: tile
    objectName: "downloadedSongTile"
    property string title
    property string subtitle
    property string status
    property string thumbnail
    // Square unless the row gives its picture's own height.
    property real imageHeight: local.rowPictureWidth
    property string description
    signal redownloadRequested()
    // The view's own sizes, colours and texts, over the theme's scale.
    QtObject {
        id: local
        readonly property int rowPictureWidth: 50
        readonly property int rowPictureRadius: AppTheme.radiusXs
        readonly property color lostColor: "red"
        readonly property color queuedColor: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.5)
        readonly property color ordinarySubtitle: Qt.rgba(0.6196, 0.6196, 0.6196, 250 / 255)
    }

    readonly property string statusText: status === "DELETED" ? S.FileNotFound
                                       : status === "DOWNLOADING" ? S.Downloading
                                       : status === "QUEUED" ? S.Queued : subtitle
    readonly property color statusColor: status === "DELETED" ? local.lostColor
                                       : status === "DOWNLOADING" ? AppTheme.primary
                                       : status === "QUEUED" ? local.queuedColor
                                       : local.ordinarySubtitle

    radius: AppTheme.tileRadius
    implicitHeight: Math.max(picture.height, texts.implicitHeight) + 2 * AppTheme.tilePaddingY

    SongThumbnail {
        id: picture
        x: AppTheme.tilePaddingX
        anchors.verticalCenter: parent.verticalCenter
        width: local.rowPictureWidth
        height: tile.imageHeight
        url: tile.thumbnail
        radius: local.rowPictureRadius
    }
    Column {
        id: texts
        anchors.left: picture.right
        anchors.leftMargin: AppTheme.tileGap
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.tilePaddingX + (refresh.visible ? refresh.width + AppTheme.tilePaddingX : 0)
        anchors.verticalCenter: parent.verticalCenter
        spacing: AppTheme.tileTextGap
        Text {
            width: parent.width
            text: tile.title
            textFormat: Text.PlainText
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.tileTitleSize
            color: AppTheme.bodyColor
            elide: Text.ElideRight
        }
        Text {
            objectName: "songStatus"
            width: parent.width
            visible: text.length > 0
            text: tile.statusText
            textFormat: Text.PlainText
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.tileSubtitleSize
            color: tile.statusColor
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: tile.description.length > 0
            text: tile.description
            textFormat: Text.PlainText
            maximumLineCount: 3
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.tileSubtitleSize
            color: DarkMode.subtitleColor
        }
    }
    AdaptiveIconButton {
        id: refresh
        objectName: "redownloadButton"
        // Above the row's own press area, which lies over its content.
        parent: tile
        z: 1
        anchors.right: parent.right
        anchors.rightMargin: AppTheme.tilePaddingX
        anchors.verticalCenter: parent.verticalCenter
        visible: tile.status === "DELETED"
        icon.name: AdaptiveIcons.refresh
        onClicked: tile.redownloadRequested()
    }
}
