import QtQuick
import Tunora.Views
import Tunora.L10n

// One card of the library grid: the picture area (a fixed card's icon, a
// saved page's cover, an own playlist's mosaic, or the music-note-list icon
// when there is nothing to show), the title and, when there is one, the
// subtitle. A tap opens the card's page; a long press, a right click or the
// menu key opens the playlist window of a library card.
AdaptiveInkWell {
    id: card
    required property int index
    required property string cardKey
    required property string kind
    required property string title
    required property string ownSubtitle
    required property int count
    required property string image
    required property string cover
    required property var mosaic
    required property var cubit

    readonly property string shownTitle: kind === "favourites" ? S.Favourites
                                       : kind === "downloads" ? S.Downloads
                                       : kind === "history" ? S.History : title
    // S.localeName: the count reads again when the language changes.
    readonly property string subtitle: S.localeName.length >= 0 && count >= 0 ? S.nSongs(count) : ownSubtitle
    readonly property string fixedIcon: kind === "favourites" ? AdaptiveIcons.heart_fill
                                      : kind === "downloads" ? AdaptiveIcons.download : LibraryTheme.history

    radius: LibraryTheme.cardRadius
    Accessible.name: shownTitle
    onActiveFocusChanged: if (activeFocus) Keyboard.reveal(card)
    onTapped: cubit.tap(index)
    onLongPressed: cubit.secondaryTap(index)
    onSecondaryTapped: cubit.secondaryTap(index)
    Keys.onMenuPressed: cubit.secondaryTap(index)

    Column {
        width: card.width
        height: card.height
        spacing: LibraryTheme.textGap

        Rectangle {
            id: picture
            objectName: "libraryCardPicture"
            width: parent.width
            height: parent.height - parent.spacing - titleText.height
                    - (subtitleText.visible ? subtitleText.height : 0)
            radius: LibraryTheme.cardRadius
            color: LibraryTheme.pictureBackground

            AdaptiveIcon {
                anchors.centerIn: parent
                visible: card.image !== "mosaic" && !(card.image === "cover" && coverImage.status === Image.Ready)
                name: card.image === "icon" ? card.fixedIcon : LibraryTheme.noteList
                size: LibraryTheme.iconSize
                color: AppTheme.iconColor
            }
            RoundedImage {
                id: coverImage
                objectName: "libraryCardCover"
                anchors.fill: parent
                visible: card.image === "cover"
                source: card.image === "cover" ? card.cover : ""
                fillMode: Image.PreserveAspectCrop
                radius: LibraryTheme.cardRadius
            }
            PlaylistThumbnail {
                objectName: "libraryCardMosaic"
                anchors.centerIn: parent
                visible: card.image === "mosaic"
                songs: card.image === "mosaic" ? card.mosaic : []
                size: Math.min(LibraryTheme.mosaicSize, picture.width, picture.height)
                radius: LibraryTheme.cardRadius
            }
        }
        Text {
            id: titleText
            objectName: "libraryCardTitle"
            width: parent.width
            text: card.shownTitle
            textFormat: Text.PlainText
            // The start of the card whatever the text's own direction; it
            // mirrors with the layout.
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyMedium.pixelSize
            font.weight: Font.Bold
            color: AppTheme.bodyColor
        }
        Text {
            id: subtitleText
            objectName: "libraryCardSubtitle"
            width: parent.width
            visible: text.length > 0
            text: card.subtitle
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: AppTheme.fontFamily
            font.pixelSize: LibraryTheme.subtitleSize
            color: AppTheme.hintColor
        }
    }
}
