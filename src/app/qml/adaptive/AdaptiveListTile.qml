import QtQuick

// A list row: leading view, title, subtitle, trailing view, and a
// description under a divider. Compact rows use the smaller sizes and gaps.
AdaptiveInkWell {
    id: tile
    property Component leading
    property string title
    property string subtitle
    property Component trailing
    property string description
    property bool compact: false
    property real horizontalPadding: AppTheme.tilePaddingX
    property real verticalPadding: AppTheme.tilePaddingY
    property real margin: 0
    readonly property int iconSize: compact ? AppTheme.tileIconSizeCompact : AppTheme.tileIconSize
    readonly property int textGap: compact ? AppTheme.tileTextGapCompact : AppTheme.tileTextGap

    radius: AppTheme.tileRadius
    implicitWidth: 0
    implicitHeight: body.implicitHeight + 2 * (verticalPadding + margin)
    clip: true

    Column {
        id: body
        x: tile.horizontalPadding + tile.margin
        y: tile.verticalPadding + tile.margin
        width: tile.width - 2 * (tile.horizontalPadding + tile.margin)

        Row {
            width: parent.width
            spacing: 0
            Loader {
                id: leadingView
                anchors.verticalCenter: parent.verticalCenter
                active: tile.leading !== null
                sourceComponent: tile.leading
                // Icons the leading view draws take the tile's icon size.
                property int iconSize: tile.iconSize
            }
            Item { width: leadingView.active ? AppTheme.tileGap : 0; height: 1 }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - leadingView.width - trailingView.width
                       - (leadingView.active ? AppTheme.tileGap : 0) - (trailingView.active ? AppTheme.tileGap : 0)
                spacing: tile.subtitle !== "" ? tile.textGap : 0
                Text {
                    width: parent.width
                    text: tile.title
                    textFormat: Text.PlainText
                    font.family: AppTheme.fontFamily
                    font.pixelSize: tile.compact ? AppTheme.tileTitleSizeCompact : AppTheme.tileTitleSize
                    font.weight: Font.Normal
                    color: AppTheme.bodyColor
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    visible: tile.subtitle !== ""
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    font.family: AppTheme.fontFamily
                    font.pixelSize: tile.compact ? AppTheme.tileSubtitleSizeCompact : AppTheme.tileSubtitleSize
                    color: AppTheme.subtitleColor
                    elide: Text.ElideRight
                }
            }
            Item { width: trailingView.active ? AppTheme.tileGap : 0; height: 1 }
            Loader {
                id: trailingView
                anchors.verticalCenter: parent.verticalCenter
                active: tile.trailing !== null
                sourceComponent: tile.trailing
            }
        }
        Item { width: 1; height: tile.subtitle !== "" ? tile.textGap : 0 }
        Text {
            width: parent.width
            visible: tile.description !== ""
            text: tile.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: AppTheme.fontFamily
            font.pixelSize: tile.compact ? AppTheme.tileDescriptionSizeCompact : AppTheme.tileDescriptionSize
            color: AppTheme.bodyColor
        }
        Rectangle {
            visible: tile.description !== ""
            width: parent.width
            height: 1
            color: AppTheme.dividerColor
        }
    }
}
