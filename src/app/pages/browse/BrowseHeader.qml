import QtQuick
import Tunora.Views

// The browse page's header card: the page's picture (a circle for an
// artist, a rounded square otherwise), its subtitles and description and,
// for a page with a playlist, the library toggle, "Play All" and the more
// button. Wider than 600 it is a row of picture and texts, start-aligned;
// at 600 or less a centred column. The card shows no title: the bar does.
Adaptivecard {
    id: card
    objectName: "browseHeader"
    required property var holder
    readonly property bool isRow: width >= local.rowMinWidth
    readonly property bool hasImage: holder.imageUrl.length > 0
    readonly property real innerWidth: width - 2 * (padding + AppTheme.cardMargin)
    // The view's own sizes, colours and texts, over the theme's scale.
    QtObject {
        id: local
        // Above this width the header card is a row, at it or below a column.
        readonly property int rowMinWidth: 601
        readonly property int imageSize: 250
        readonly property int imageRadius: AppTheme.radiusS
        // Between the picture and the texts, and above and below each text.
        readonly property int headerGap: AppTheme.spaceXs
        readonly property int subtitleLines: 2
        readonly property int descriptionLinesRow: 3
        readonly property int descriptionLinesColumn: 2
        readonly property int buttonSpacing: AppTheme.spaceS
        readonly property int roundButtonSize: 40
        readonly property int roundIconSize: 20
        readonly property int playRadius: AppTheme.radiusS
        readonly property int playIconSize: 26
        readonly property int playTextSize: AppTheme.textButton
        // Fixed English in every language.
        readonly property string playAll: "Play All"
    }

    implicitHeight: layout.height + 2 * (padding + AppTheme.cardMargin)

    // Where a part `width` wide starts in a space `space` wide: at the start
    // of a row (its right end when mirrored), centred in a column. Placed by
    // x rather than by anchors: switching a left anchor for a centre one
    // would meet both set for a moment, and the anchors would take the
    // part's width over for good.
    function placed(width, space) {
        if (!isRow)
            return (space - width) / 2
        return LayoutMirroring.enabled ? space - width : 0
    }

    Item {
        id: layout
        width: card.innerWidth
        height: card.isRow ? Math.max(picture.height, texts.height)
                           : picture.height + (card.hasImage ? local.headerGap : 0) + texts.height

        Rectangle {
            id: picture
            objectName: "browseImage"
            visible: card.hasImage
            width: card.hasImage ? local.imageSize : 0
            height: card.hasImage ? local.imageSize : 0
            x: card.placed(width, layout.width)
            // An artist's circle is filled with the page's background.
            radius: card.holder.isArtist ? width / 2 : local.imageRadius
            color: card.holder.isArtist ? AppTheme.background : "transparent"
            SongThumbnail {
                anchors.fill: parent
                url: card.holder.imageUrl
                requestWidth: local.imageSize
                radius: parent.radius
            }
        }

        Column {
            id: texts
            objectName: "browseTexts"
            anchors.top: card.isRow ? parent.top : picture.bottom
            anchors.topMargin: !card.isRow && card.hasImage ? local.headerGap : 0
            anchors.left: card.isRow && card.hasImage ? picture.right : parent.left
            anchors.leftMargin: card.isRow && card.hasImage ? local.headerGap : 0
            anchors.right: parent.right
            readonly property int alignment: card.isRow ? Text.AlignLeft : Text.AlignHCenter
            topPadding: local.headerGap
            bottomPadding: local.headerGap
            spacing: 2 * local.headerGap

            Text {
                objectName: "browseSubtitle"
                width: parent.width
                visible: text.length > 0
                text: card.holder.subtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: local.subtitleLines
                elide: Text.ElideRight
                horizontalAlignment: texts.alignment
                color: AppTheme.bodyColor
                font: AppTheme.subtitleTextStyle
            }
            Text {
                objectName: "browseSecondSubtitle"
                width: parent.width
                visible: text.length > 0
                text: card.holder.secondSubtitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: texts.alignment
                color: DarkMode.subtitleColor
                font: AppTheme.smallTextStyle
            }
            ExpandableText {
                objectName: "browseDescription"
                width: parent.width
                visible: text.length > 0
                text: card.holder.description
                collapsedLines: card.isRow ? local.descriptionLinesRow : local.descriptionLinesColumn
                horizontalAlignment: texts.alignment
                color: DarkMode.subtitleColor
                font: AppTheme.smallTextStyle
            }

            // The buttons, wrapping when narrow: at the start in a row,
            // centred in a column.
            Item {
                width: parent.width
                height: buttons.height
                visible: card.holder.hasPlaylist
                Flow {
                    id: buttons
                    // The width of all in one line: narrower than that it wraps.
                    readonly property real wanted: (card.holder.showsLibraryToggle ? libraryToggle.implicitWidth + buttons.spacing : 0)
                                                   + playAll.implicitWidth + buttons.spacing + more.implicitWidth
                    width: Math.min(parent.width, wanted)
                    x: card.placed(width, parent.width)
                    spacing: local.buttonSpacing

                    AdaptiveFilledButton {
                        id: libraryToggle
                        objectName: "libraryToggle"
                        visible: card.holder.showsLibraryToggle
                        implicitWidth: local.roundButtonSize
                        implicitHeight: local.roundButtonSize
                        leftPadding: 0
                        rightPadding: 0
                        radius: local.roundButtonSize / 2
                        backgroundColor: AppTheme.greyColor
                        foregroundColor: AppTheme.primary
                        focusRingColor: AppTheme.focusRing
                        readonly property string iconName: card.holder.inLibrary ? AdaptiveIcons.library_add_check
                                                                                   : AdaptiveIcons.library_add
                        Accessible.name: iconName
                        contentItem: AdaptiveIcon {
                            name: libraryToggle.iconName
                            size: local.roundIconSize
                            color: AppTheme.primary
                        }
                        onClicked: card.holder.libraryTapped()
                    }
                    AdaptiveFilledButton {
                        id: playAll
                        objectName: "playAll"
                        implicitHeight: local.roundButtonSize
                        leftPadding: 2 * local.buttonSpacing
                        rightPadding: 2 * local.buttonSpacing
                        radius: local.playRadius
                        backgroundColor: AppTheme.primary
                        foregroundColor: AppTheme.primaryText
                        focusRingColor: AppTheme.focusRing
                        text: local.playAll
                        contentItem: Row {
                            spacing: local.buttonSpacing
                            AdaptiveIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: AdaptiveIcons.play
                                size: local.playIconSize
                                color: AppTheme.primaryText
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: local.playAll
                                textFormat: Text.PlainText
                                color: AppTheme.primaryText
                                font.family: AppTheme.fontFamily
                                font.pixelSize: local.playTextSize
                            }
                        }
                        onClicked: card.holder.playAll()
                    }
                    AdaptiveFilledButton {
                        id: more
                        objectName: "browseMore"
                        implicitWidth: local.roundButtonSize
                        implicitHeight: local.roundButtonSize
                        leftPadding: 0
                        rightPadding: 0
                        radius: local.roundButtonSize / 2
                        backgroundColor: AppTheme.greyColor
                        foregroundColor: AppTheme.primary
                        focusRingColor: AppTheme.focusRing
                        Accessible.name: AdaptiveIcons.more_vertical
                        contentItem: AdaptiveIcon {
                            name: AdaptiveIcons.more_vertical
                            size: local.roundIconSize
                            color: AppTheme.primary
                        }
                        onClicked: card.holder.openPlaylistWindow()
                    }
                }
            }
        }
    }
}
