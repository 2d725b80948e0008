import QtQuick
import Tunora.Views
import Tunora.L10n

// One card of the library grid: the picture area (a fixed card's icon, a
// saved page's cover, an own playlist's mosaic, or the music-note-list icon
// when there is nothing to show), the title and, when there is one, the
// subtitle. A tap opens the card's page; a long press, a right click, the
// Menu key or Shift+F10 opens the playlist window of a library card.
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
    // The view's own sizes and icons, over the theme's scale.
    QtObject {
        id: local
        readonly property int cardRadius: AppTheme.radiusM
        readonly property int textGap: AppTheme.spaceS
        readonly property int subtitleSize: AppTheme.textCaption
        readonly property int iconSize: 40
        readonly property int mosaicSize: 200
        readonly property string history: "history"
        readonly property string noteList: "queue_music"
    }

    readonly property string shownTitle: kind === "favourites" ? S.Favourites
                                       : kind === "downloads" ? S.Downloads
                                       : kind === "history" ? S.History : title
    // S.localeName: the count reads again when the language changes.
    readonly property string subtitle: S.localeName.length >= 0 && count >= 0 ? S.nSongs(count) : ownSubtitle
    readonly property string fixedIcon: kind === "favourites" ? AdaptiveIcons.heart_fill
                                      : kind === "downloads" ? AdaptiveIcons.download : local.history

    // The well's highlight, as AdaptiveInkWell shows it, over the window's
    // background: what lies under the picture.
    property color overlay: pressed ? AppTheme.pressedOverlay : hovered ? AppTheme.hoverOverlay : "transparent"
    Behavior on overlay { ColorAnimation { duration: AppTheme.themeAnimation } }
    readonly property color underPicture: Qt.tint(AppTheme.background, overlay)
    // The cover is on screen (its icon gives way).
    property bool coverShown: false

    radius: local.cardRadius
    Accessible.name: shownTitle
    onActiveFocusChanged: if (activeFocus) Keyboard.reveal(card)
    onTapped: cubit.tap(index)
    onLongPressed: cubit.secondaryTap(index)
    onSecondaryTapped: cubit.secondaryTap(index)
    // The Menu key's and Shift+F10's action (Keyboard.handle).
    signal showOptions()
    onShowOptions: cubit.secondaryTap(index)

    Column {
        width: card.width
        height: card.height
        spacing: local.textGap

        // Drawn opaque, in the colour its translucent grey takes over the
        // window's background and the well's highlight: the software scene
        // graph fills an opaque card with a plain copy, a translucent one
        // with a blend of every pixel, and culls what an opaque one covers.
        Rectangle {
            id: picture
            objectName: "libraryCardPicture"
            width: parent.width
            // Whole pixels, as every size of the card: a picture drawn at a
            // fraction of a pixel is resampled each frame.
            // The picture, the title and the subtitle, with a gap between
            // each two, fill the card exactly: nothing hangs below it,
            // outside its hover and its clicks.
            height: Math.floor(parent.height - parent.spacing - titleText.height
                               - (subtitleText.visible ? parent.spacing + subtitleText.height : 0))
            radius: local.cardRadius
            color: Qt.tint(card.underPicture, LibraryTheme.pictureBackground)

            AdaptiveIcon {
                anchors.centerIn: parent
                visible: card.image !== "mosaic"
                         && !(card.image === "cover" && card.coverShown)
                name: card.image === "icon" ? card.fixedIcon : local.noteList
                size: local.iconSize
                color: AppTheme.iconColor
            }
            // Only the picture the card shows is made, and after the card
            // (asynchronously): a row of cards comes into view within one
            // frame while the grid is flicked.
            Loader {
                id: cover
                anchors.fill: parent
                active: card.image === "cover"
                asynchronous: true
                // Decoded at the drawn size and drawn as it is; the mask
                // rounds its corners in the colours around the picture.
                sourceComponent: Image {
                    objectName: "libraryCardCover"
                    source: ViewRules.imageSource(card.cover)
                    sourceSize.width: width
                    sourceSize.height: height
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    smooth: true
                    onStatusChanged: card.coverShown = status === Image.Ready
                    Component.onDestruction: card.coverShown = false
                    CornerMask {
                        anchors.fill: parent
                        radius: local.cardRadius
                        color: AppTheme.background
                        bottomColor: card.underPicture
                    }
                }
            }
            Loader {
                anchors.centerIn: parent
                active: card.image === "mosaic"
                asynchronous: true
                sourceComponent: PlaylistThumbnail {
                    objectName: "libraryCardMosaic"
                    songs: card.mosaic
                    size: Math.min(local.mosaicSize, picture.width, picture.height)
                    radius: local.cardRadius
                }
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
            font.pixelSize: local.subtitleSize
            color: AppTheme.hintColor
        }
    }
}
