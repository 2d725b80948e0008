import QtQuick

// The picture of a downloaded collection or of the downloads: an album's one
// cover, a mosaic of four songs' covers (one cover when fewer have one), or
// a grey square holding an icon when there is nothing to show. The
// addresses are outside text: RoundedImage loads only http(s).
Item {
    id: picture
    // The covers' addresses (DownloadCollectionModel's thumbnails).
    property var thumbnails: []
    property real size: 50
    property real radius: 0
    // Shown in the grey square.
    property string icon: AdaptiveIcons.note_list
    // The grey square even when covers exist (the loose songs).
    property bool plain: false

    readonly property int shownCount: plain || !thumbnails ? 0 : thumbnails.length
    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        visible: picture.shownCount === 0
        radius: picture.radius
        color: AppTheme.greyColor
        AdaptiveIcon {
            anchors.centerIn: parent
            name: picture.icon
            size: Math.max(16, picture.size * 0.45)
            color: DarkMode.isDarkMode ? "white" : "black"
        }
    }
    RoundedImage {
        anchors.fill: parent
        visible: picture.shownCount > 0 && picture.shownCount < 4
        source: picture.shownCount > 0 ? picture.thumbnails[0] : ""
        radius: picture.radius
    }
    Grid {
        anchors.fill: parent
        visible: picture.shownCount >= 4
        columns: 2
        Repeater {
            model: picture.shownCount >= 4 ? picture.thumbnails.slice(0, 4) : []
            RoundedImage {
                required property string modelData
                width: picture.size / 2
                height: picture.size / 2
                source: modelData
            }
        }
    }
}
