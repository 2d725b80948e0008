import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Tunora.State
import Tunora.Views
import Tunora.L10n
import Qt5Compat.GraphicalEffects

// The now-playing page ("/player"): the current song's artwork, title and
// subtitle, the favourite and options buttons, the seek bar and the
// transport controls, always in the now-playing theme (dark, white
// primary, black base). Wider than its breakpoint the body has two
// columns (5 : 6): the artwork over the controls, and the lyrics column;
// narrower, one column of the artwork over the controls.
Rectangle {
    id: page
    objectName: "nowPlayingPage"
    property var extra
    // Opened with a video id (the route's extra as text): that song is
    // looked up and played first; until then only a ring shows.
    readonly property string videoId: typeof extra === "string" ? extra : ""
    readonly property bool songLoaded: holder.state === PageCubit.Success
    readonly property bool songFailed: holder.state === PageCubit.Error
    readonly property bool waiting: videoId.length > 0 && !songLoaded
    readonly property var theme: PlayerTheme.darkTheme
    readonly property bool wide: body.width > theme.wideBreakpoint
    // The lyrics column's state: whether the panel found lyrics for the
    // current song, and whether its lookup is still under way. A song with
    // another video id starts both over.
    property bool hasLyrics: false
    property bool lyricsLoading: true
    property string lyricsSong: MediaPlayer.videoId
    onLyricsSongChanged: {
        hasLyrics = false
        lyricsLoading = true
    }
    // The wide layout's columns follow the reading direction: the artwork
    // first (left, or right in a right-to-left language), the lyrics after.
    readonly property bool artworkFirst: !LayoutMirroring.enabled
    // The colours of the background, none until the artwork gives them.
    property var backgroundColors: []
    readonly property var shownBackground: backgroundColors.length > 0 ? backgroundColors
                                                                        : theme.backgroundColors
    color: theme.base
    // Whether the window shows the page (minimised, hidden or covered, it
    // does not): its rings stop (hidden) while it does not, as its other
    // moving parts do.
    readonly property bool seen: visible && WindowWatch.seen

    NowPlayingCubit { id: holder }
    // Asked once the page is complete.
    Component.onCompleted: if (videoId.length > 0) Qt.callLater(holder.loadAndPlay, videoId)
    Component.onDestruction: holder.close()

    // Waiting for the song of the video id: the ring, or, when the service
    // has no such song, a short text with the close button.
    Item {
        anchors.fill: parent
        visible: page.waiting
        z: 2
        AdaptiveProgressRing {
            objectName: "nowPlayingLoading"
            anchors.centerIn: parent
            color: page.theme.primary
            visible: !page.songFailed && page.seen
        }
        Column {
            anchors.centerIn: parent
            spacing: page.theme.unavailableGap
            visible: page.songFailed
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Not available"
                color: page.theme.subtitle
                font.family: AppTheme.fontFamily
                font.pixelSize: page.theme.unavailableTextSize
            }
            PlayerIconButton {
                objectName: "nowPlayingFailedClose"
                anchors.horizontalCenter: parent.horizontalCenter
                iconName: AdaptiveIcons.chevron_down
                iconSize: page.theme.closeIconSize
                onClicked: Router.pop()
            }
        }
    }

    // The background follows the artwork's palette once its image is on
    // screen; a failed grab leaves the colours as they were.
    function updateBackgroundColor(artwork) {
        artwork.grabToImage(function(result) {
            if (!page.visible)
                return
            page.backgroundColors = ImageColours.background(result.image)
        })
    }

    // The anchored options popup for the current song under the "more"
    // button; it logs the request until the popup exists.
    // The anchored options popup beside the "more" button.
    function showPlayerOptions(button) {
        Modals.showPlayerOptions(button, MediaPlayer.song)
    }

    // The moving background in the artwork's colours; it stands still while
    // the song is paused.
    AnimatedGradientBackground {
        objectName: "nowPlayingBackground"
        visible: !page.waiting
        held: MediaPlayer.buttonState === MediaPlayer.Paused
        anchors.fill: parent
        colors: page.shownBackground
    }

    // Header: close (slides the page down) and the queue drawer's button.
    Item {
        id: header
        visible: !page.waiting
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: page.theme.headerMargin
        height: page.theme.headerHeight
        PlayerIconButton {
            objectName: "nowPlayingClose"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            iconName: AdaptiveIcons.chevron_down
            iconSize: page.theme.closeIconSize
            onClicked: Router.pop()
        }
        PlayerIconButton {
            id: queueButton
            objectName: "nowPlayingQueue"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            iconName: AdaptiveIcons.queue
            iconSize: page.theme.sideIconSize
            onClicked: queueDrawer.show()
        }
    }

    Item {
        id: body
        visible: !page.waiting
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        // Wide: artwork and controls left (5), lyrics right (6), each
        // inset.
        Item {
            id: leftColumn
            x: page.artworkFirst ? 0 : body.width - width
            width: page.wide ? body.width * page.theme.wideColumnShare : body.width
            height: body.height
            visible: page.wide

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: page.theme.wideInset
                spacing: 0
                Item { Layout.fillHeight: true }
                Artwork {
                    active: page.wide
                    Layout.alignment: Qt.AlignHCenter
                    readonly property real side: Math.min(parent.width, Math.max(0, parent.height - controlsWide.implicitHeight - page.theme.wideInset))
                    Layout.preferredWidth: side
                    Layout.preferredHeight: side
                }
                Item { Layout.preferredHeight: page.theme.wideInset }
                TitleAndControls {
                    id: controlsWide
                    Layout.fillWidth: true
                    active: page.wide
                }
                Item { Layout.fillHeight: true }
            }
        }
        // The lyrics column: the panel once it has found lyrics; until then
        // the ring or "No Lyrics", with the one panel laid out hidden so
        // that its lookup runs and reports. Narrow, there is no panel.
        Item {
            id: lyricsColumn
            objectName: "nowPlayingLyrics"
            x: page.artworkFirst ? leftColumn.width : 0
            width: body.width - leftColumn.width
            height: body.height
            visible: page.wide
            Item {
                anchors.fill: parent
                anchors.margins: page.theme.wideInset
                AdaptiveProgressRing {
                    objectName: "nowPlayingLyricsLoading"
                    anchors.centerIn: parent
                    color: page.theme.primary
                    visible: !page.hasLyrics && page.lyricsLoading && MediaPlayer.hasSong && page.seen
                }
                Text {
                    objectName: "nowPlayingNoLyrics"
                    anchors.centerIn: parent
                    visible: !page.hasLyrics && !page.lyricsLoading && MediaPlayer.hasSong
                    text: "No Lyrics"
                    textFormat: Text.PlainText
                    color: page.theme.faint
                    font.family: AppTheme.fontFamily
                    font.pixelSize: PlayerTheme.noLyricsSize
                    font.weight: Font.DemiBold
                }
                Loader {
                    id: lyricsPanel
                    anchors.fill: parent
                    active: page.wide && MediaPlayer.hasSong
                    visible: page.hasLyrics
                    sourceComponent: LyricsBox {
                        song: MediaPlayer.song
                        active: page.hasLyrics && page.visible
                        onLyricsLoaded: found => {
                            page.hasLyrics = found
                            page.lyricsLoading = false
                        }
                    }
                }
            }
        }

        // Narrow: the artwork takes the largest square that the space the
        // controls leave holds, centred in it, as far above the controls as
        // the column is from the sides.
        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: page.theme.narrowInset
            anchors.rightMargin: page.theme.narrowInset
            anchors.bottomMargin: page.theme.narrowBottomInset
            spacing: 0
            visible: !page.wide
            Item {
                id: narrowSlot
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.bottomMargin: page.theme.narrowInset
                Artwork {
                    active: !page.wide
                    anchors.centerIn: parent
                    width: Math.max(0, Math.min(narrowSlot.width, narrowSlot.height))
                    height: width
                }
            }
            TitleAndControls {
                Layout.fillWidth: true
                active: !page.wide
            }
        }
    }

    // The queue drawer, on the end side (the right, or the left in a
    // right-to-left language); its list exists only while it is open. Only
    // the queue button opens it (no edge swipe); Escape, Alt+Left, a press
    // beside it and its close button close it, and the focus goes back to
    // the queue button.
    Drawer {
        id: queueDrawer
        objectName: "queueDrawer"
        edge: page.artworkFirst ? Qt.RightEdge : Qt.LeftEdge
        width: Math.min(page.width, PlayerTheme.drawerMostWidth) - PlayerTheme.drawerMargin
        height: page.height
        parent: page
        // A drawer that is not interactive never closes itself: its close
        // policy only takes effect on an interactive one. So it is
        // interactive, with no edge swipe to open it, except while a press
        // inside it lasts: a horizontal drag there swipes a row away, and
        // an interactive drawer would take it to slide itself.
        interactive: !pressedInside.active
        dragMargin: 0
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        // Whether the keyboard had put the focus on the queue button when
        // the drawer opened: its ring shows again once the drawer has gone.
        property bool openedByKeyboard: false
        function show() {
            openedByKeyboard = Keyboard.hasKeyboardFocus(queueButton)
            open()
        }
        onClosed: Keyboard.giveBack(queueButton, openedByKeyboard)
        background: Rectangle {
            id: drawerPanel
            objectName: "queueDrawerPanel"
            // Where shader effects draw, the now-playing theme's page colour
            // (none: black) with the tint's alpha over a blurred copy of the
            // page; where they do not, the page colour itself: a thin tint
            // alone would let the page's texts run through the rows.
            readonly property bool blurred: GraphicsInfo.api !== GraphicsInfo.Software
            readonly property color tint: Qt.rgba(page.theme.base.r, page.theme.base.g, page.theme.base.b,
                                                  PlayerTheme.drawerTint / 255)
            color: AppTheme.panelColor(tint, page.theme.base, blurred)
            // The copy is of the whole page as drawn (background, header
            // and body), the part under the drawer; the drawer itself lies
            // in the window's overlay, outside the page.
            ShaderEffectSource {
                id: behind
                objectName: "queueDrawerBlur"
                anchors.fill: parent
                z: -1
                visible: drawerPanel.blurred && queueDrawer.visible
                sourceItem: visible ? page : null
                sourceRect: Qt.rect(queueDrawer.x, queueDrawer.y, queueDrawer.width, queueDrawer.height)
                live: true
                layer.enabled: visible
                // Strong enough that the page's texts and edges under the
                // rows read as colour only.
                layer.effect: FastBlur { radius: PlayerTheme.drawerBlur }
            }
        }
        contentItem: FocusScope {
            objectName: "queueDrawerContent"
            focus: true
            PointHandler {
                id: pressedInside
            }
            Keys.onPressed: event => {
                if (Keyboard.isBack(event)) {
                    queueDrawer.close()
                    event.accepted = true
                } else {
                    Keyboard.select(event, Window.activeFocusItem)
                }
            }
            Item {
                id: drawerHeader
                anchors.left: parent.left
                anchors.right: parent.right
                height: PlayerTheme.drawerHeaderHeight
                Text {
                    objectName: "queueDrawerTitle"
                    anchors.left: parent.left
                    anchors.leftMargin: PlayerTheme.rowSideInset
                    anchors.right: drawerClose.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: S.Next_Up
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    color: page.theme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: PlayerTheme.drawerTitleSize
                    font.weight: Font.DemiBold
                }
                PlayerIconButton {
                    id: drawerClose
                    objectName: "queueDrawerClose"
                    anchors.right: parent.right
                    anchors.rightMargin: PlayerTheme.drawerCloseInset
                    anchors.verticalCenter: parent.verticalCenter
                    iconName: ViewTheme.close
                    onClicked: queueDrawer.close()
                }
            }
            Loader {
                anchors.top: drawerHeader.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                active: queueDrawer.visible
                focus: true
                sourceComponent: QueueList { focus: true }
            }
        }
    }

    component Artwork: Item {
        id: artworkSlot
        // The shown layout's artwork; it alone colours the background.
        property bool active: true
        // Nothing while no song is current.
        Item {
            anchors.fill: parent
            visible: MediaPlayer.hasSong
            DropShadow {
                anchors.fill: thumbnail
                source: thumbnail
                radius: page.theme.artworkShadowRadius
                samples: page.theme.artworkShadowSamples
                color: page.theme.artworkShadow
                verticalOffset: page.theme.artworkShadowOffset
            }
            SongThumbnail {
                id: thumbnail
                objectName: "nowPlayingArtwork"
                anchors.fill: parent
                url: MediaPlayer.thumbnail
                songKey: MediaPlayer.videoId
                radius: page.theme.artworkRadius
                onImageLoaded: if (artworkSlot.active) page.updateBackgroundColor(thumbnail)
            }
        }
    }

    // Title, favourite, options, seek bar and the transport row; empty
    // while no song is current. Only the shown layout's copy carries the
    // agreed object names.
    component TitleAndControls: Column {
        id: area
        property bool active: true
        visible: MediaPlayer.hasSong
        spacing: 0

        SongWindowModel {
            id: favourite
            item: MediaPlayer.song
        }

        RowLayout {
            width: area.width
            spacing: page.theme.titleRowGap
            Column {
                Layout.fillWidth: true
                spacing: page.theme.titleGap
                ScrollingText {
                    objectName: area.active ? "nowPlayingTitle" : ""
                    width: parent.width
                    text: MediaPlayer.title.length > 0 ? MediaPlayer.title : "Title"
                    color: page.theme.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: page.theme.titleSize
                    font.bold: true
                }
                Text {
                    objectName: area.active ? "nowPlayingSubtitle" : ""
                    width: parent.width
                    text: MediaPlayer.subtitle
                    textFormat: Text.PlainText
                    // Set: the layout's side, not the subtitle's script's.
                    horizontalAlignment: Text.AlignLeft
                    color: page.theme.subtitle
                    font.family: AppTheme.fontFamily
                    font.pixelSize: page.theme.subtitleSize
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            PlayerIconButton {
                objectName: area.active ? "nowPlayingFavourite" : ""
                iconName: favourite.favourite ? AdaptiveIcons.heart_fill : AdaptiveIcons.heart
                color: favourite.favourite ? page.theme.favourite : page.theme.subtitle
                onClicked: favourite.toggleFavourite()
            }
            PlayerIconButton {
                id: more
                objectName: area.active ? "nowPlayingMore" : ""
                iconName: AdaptiveIcons.more_horizontal
                color: page.theme.subtitle
                onClicked: page.showPlayerOptions(more)
            }
        }
        Item { width: area.width; height: page.theme.seekBarGap }
        SeekBar {
            width: area.width
            sliderName: area.active ? "seekBar" : ""
        }
        Item { width: area.width; height: page.theme.transportGap }
        // Time runs left to right in every language: the transport row keeps
        // its order when the window is mirrored.
        RowLayout {
            objectName: area.active ? "transportRow" : ""
            width: area.width
            LayoutMirroring.enabled: false
            LayoutMirroring.childrenInherit: true
            // Shuffle: dimmed while off, white while on, as the loop button.
            PlayerIconButton {
                objectName: area.active ? "shuffleButton" : ""
                Layout.alignment: Qt.AlignHCenter
                iconName: AdaptiveIcons.shuffle
                iconSize: page.theme.sideIconSize
                checked: MediaPlayer.shuffle
                color: MediaPlayer.shuffle ? page.theme.text : page.theme.subtitle
                onClicked: MediaPlayer.toggleShuffle()
            }
            Item { Layout.fillWidth: true }
            PlayerIconButton {
                objectName: area.active ? "previousButton" : ""
                iconName: AdaptiveIcons.skip_previous
                iconSize: page.theme.skipIconSize
                onClicked: MediaPlayer.previous()
            }
            Item { Layout.fillWidth: true }
            // The disc: a ring while loading, else pause or play by the
            // state it was drawn with.
            AbstractButtonDisc {
                objectName: area.active ? "playPauseButton" : ""
            }
            Item { Layout.fillWidth: true }
            PlayerIconButton {
                objectName: area.active ? "nextButton" : ""
                iconName: AdaptiveIcons.skip_next
                iconSize: page.theme.skipIconSize
                onClicked: MediaPlayer.next()
            }
            Item { Layout.fillWidth: true }
            PlayerIconButton {
                objectName: area.active ? "loopButton" : ""
                iconName: MediaPlayer.loopMode === MediaPlayer.One ? AdaptiveIcons.repeat_one : AdaptiveIcons.repeat_all
                iconSize: page.theme.sideIconSize
                color: MediaPlayer.loopMode === MediaPlayer.Off ? page.theme.subtitle : page.theme.text
                onClicked: MediaPlayer.changeLoopMode()
            }
        }
        Item { width: area.width; height: page.theme.transportGap }
    }

    component AbstractButtonDisc: PlayerIconButton {
        id: disc
        readonly property int state_: MediaPlayer.buttonState
        readonly property bool loading: state_ === MediaPlayer.Loading
        readonly property bool showsPause: state_ === MediaPlayer.Playing
        implicitWidth: page.theme.discSize
        implicitHeight: page.theme.discSize
        iconName: showsPause ? AdaptiveIcons.pause : AdaptiveIcons.play
        iconSize: page.theme.discIconSize
        color: page.theme.discIcon
        enabled: !loading
        contentItem.visible: !loading
        onClicked: showsPause ? MediaPlayer.pause() : MediaPlayer.play()
        background: Rectangle {
            radius: width / 2
            color: disc.pressed ? page.theme.discPressed : page.theme.disc
        }
        AdaptiveProgressRing {
            anchors.centerIn: parent
            width: page.theme.discRingSize
            height: page.theme.discRingSize
            color: page.theme.discIcon
            visible: disc.loading && page.seen
        }
    }
}
