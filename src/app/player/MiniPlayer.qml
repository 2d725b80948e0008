import QtQuick
import QtQuick.Layouts
import Tunora.State
import Tunora.Views
import Qt5Compat.GraphicalEffects

// The mini player (BottomPlayer): the current track's artwork, title and
// subtitle with previous, play-or-pause and next, on a pill as wide as the
// item (the shell makes it at most 500), bottomGap above the bottom of its
// place. Nothing, and no height, while the player's current track has no
// item. A tap outside the buttons opens the now-playing page.
Item {
    id: bar
    objectName: "miniPlayer"
    readonly property bool shown: MediaPlayer.hasTrack
    // The colour of the artwork's palette; the default until one is known.
    // It stays across songs until the next artwork's palette arrives.
    property color backgroundColor: AppTheme.miniPlayerColor
    readonly property color shownColor: Qt.rgba(backgroundColor.r, backgroundColor.g, backgroundColor.b, 1)

    // The bar's own sizes and colours, over the theme's scale: white texts
    // on the artwork's colour, dark in both themes.
    readonly property int bottomGap: 10
    readonly property int artworkSize: 40
    readonly property int sideIconSize: 24
    readonly property int playIconSize: 30
    readonly property int glowRadius: 8
    readonly property color glowColor: Qt.rgba(0, 0, 0, 0.35)
    readonly property color titleColor: "#ffffff"
    readonly property color subtitleColor: Qt.rgba(1, 1, 1, 0.8)
    readonly property int colourFade: 300

    implicitHeight: shown ? pill.height + bottomGap : 0
    height: implicitHeight
    visible: shown

    function updateBackgroundColor() {
        artwork.grabToImage(function(result) {
            if (!bar.shown)
                return
            const colour = ImageColours.dominant(result.image)
            if (colour.a > 0 && !Qt.colorEqual(colour, bar.backgroundColor))
                bar.backgroundColor = colour
        })
    }

    RectangularGlow {
        anchors.fill: pill
        glowRadius: bar.glowRadius
        spread: 0.1
        cornerRadius: pill.radius + glowRadius
        color: bar.glowColor
        visible: bar.shown
    }

    Rectangle {
        id: pill
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        width: bar.width
        height: row.implicitHeight + 2 * AppTheme.spaceXs
        radius: AppTheme.radiusPill
        color: bar.shownColor
        Behavior on color { ColorAnimation { duration: bar.colourFade } }

        // The whole pill opens the player; the buttons above it take their
        // own taps.
        MouseArea {
            objectName: "miniPlayerOpen"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            function activate() { Router.push("/player") }
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: MediaPlayer.trackTitle
            Accessible.onPressAction: activate()
            onClicked: activate()
            FocusRing {
                inside: true
                controlRadius: pill.radius
                ringColor: AppTheme.focusRingOnDark
            }
        }

        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: AppTheme.spaceM
            anchors.rightMargin: AppTheme.spaceM
            anchors.topMargin: AppTheme.spaceXs
            anchors.bottomMargin: AppTheme.spaceXs
            spacing: 0

            SongThumbnail {
                id: artwork
                objectName: "miniPlayerArtwork"
                Layout.preferredWidth: bar.artworkSize
                Layout.preferredHeight: bar.artworkSize
                url: MediaPlayer.trackThumbnail
                songKey: MediaPlayer.trackVideoId
                requestWidth: bar.artworkSize
                radius: bar.artworkSize / 2
                onImageLoaded: bar.updateBackgroundColor()
            }
            Item { Layout.preferredWidth: AppTheme.spaceM }
            Column {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 0
                Text {
                    objectName: "miniPlayerTitle"
                    width: parent.width
                    // Set, not left to the script: a mirrored layout flips it.
                    horizontalAlignment: Text.AlignLeft
                    text: MediaPlayer.trackTitle
                    textFormat: Text.PlainText
                    color: bar.titleColor
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textBody
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    objectName: "miniPlayerSubtitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    visible: text.length > 0
                    text: MediaPlayer.trackSubtitle
                    textFormat: Text.PlainText
                    color: bar.subtitleColor
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.textCaption
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            PlayerIconButton {
                objectName: "miniPlayerPrevious"
                iconName: AdaptiveIcons.skip_previous
                iconSize: bar.sideIconSize
                onClicked: MediaPlayer.previous()
            }
            Item { Layout.preferredWidth: AppTheme.spaceXs }
            Item {
                Layout.preferredWidth: playPause.implicitWidth
                Layout.preferredHeight: playPause.implicitHeight
                PlayerIconButton {
                    id: playPause
                    objectName: "miniPlayerPlayPause"
                    readonly property bool loading: MediaPlayer.buttonState === MediaPlayer.Loading
                    anchors.fill: parent
                    iconName: MediaPlayer.buttonState === MediaPlayer.Playing ? AdaptiveIcons.pause : AdaptiveIcons.play
                    iconSize: bar.playIconSize
                    enabled: !loading
                    contentItem.visible: !loading
                    onClicked: MediaPlayer.playOrPause()
                }
                AdaptiveProgressRing {
                    anchors.centerIn: parent
                    width: bar.sideIconSize
                    height: bar.sideIconSize
                    color: bar.titleColor
                    visible: playPause.loading && WindowWatch.seen
                }
            }
            Item { Layout.preferredWidth: AppTheme.spaceXs }
            PlayerIconButton {
                objectName: "miniPlayerNext"
                iconName: AdaptiveIcons.skip_next
                iconSize: bar.sideIconSize
                onClicked: MediaPlayer.next()
            }
        }
    }
}
