import QtQuick
import QtQuick.Layouts
import Tunora.State

// The first lines of the song and playlist windows: the item's artwork, its
// title and, when it has one, its subtitle.
RowLayout {
    id: header
    property string title
    property string subtitle
    property string thumbnail
    property real artworkWidth: 60

    Layout.fillWidth: true
    Layout.margins: 16
    spacing: 16
    SongThumbnail {
        Layout.preferredWidth: header.artworkWidth
        Layout.preferredHeight: 60
        url: header.thumbnail
        radius: 8
        // The glass is dark in both themes.
        placeholderColor: WindowTheme.artworkPlaceholder
        placeholderIconColor: WindowTheme.glassText
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: header.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: WindowTheme.glassText
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.titleMedium.pixelSize
        }
        Text {
            Layout.fillWidth: true
            visible: header.subtitle.length > 0
            // Each fact in its own direction (artist, album, length).
            text: StringMani.isolateParts(header.subtitle, header.LayoutMirroring.enabled)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: WindowTheme.glassSubtitle
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyMedium.pixelSize
        }
    }
}
