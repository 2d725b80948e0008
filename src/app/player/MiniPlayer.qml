import QtQuick
import QtQuick.Layouts
import Tunora.State
import Tunora.Views
import Qt5Compat.GraphicalEffects

// The mini player (BottomPlayer): the current track's artwork, title and
// subtitle with previous, play-or-pause and next, on a pill as wide as the
// item (the shell makes it at most 500), 10 above the bottom of its place. Nothing, and no height, while the
// player's current track has no item. A tap outside the buttons opens the
// now-playing page.
Item {
    id: bar
    objectName: "miniPlayer"
    readonly property bool shown: MediaPlayer.hasTrack
    // The colour of the artwork's palette; the default until one is known.
    // It stays across songs until the next artwork's palette arrives.
    property color backgroundColor: AppTheme.miniPlayerColor
    readonly property color shownColor: Qt.rgba(backgroundColor.r, backgroundColor.g, backgroundColor.b, 1)

    implicitHeight: shown ? pill.height + 10 : 0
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
        glowRadius: 8
        spread: 0.1
        cornerRadius: pill.radius + glowRadius
        color: Qt.rgba(0, 0, 0, 0.35)
        visible: bar.shown
    }

    Rectangle {
        id: pill
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        width: bar.width
        height: row.implicitHeight + 8
        radius: 50
        color: bar.shownColor
        Behavior on color { ColorAnimation { duration: 300 } }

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
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.topMargin: 4
            anchors.bottomMargin: 4
            spacing: 0

            SongThumbnail {
                id: artwork
                objectName: "miniPlayerArtwork"
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                url: MediaPlayer.trackThumbnail
                songKey: MediaPlayer.trackVideoId
                requestWidth: 40
                radius: 20
                onImageLoaded: bar.updateBackgroundColor()
            }
            Item { Layout.preferredWidth: 12 }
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
                    color: "#ffffff"
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 14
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
                    color: Qt.rgba(1, 1, 1, 0.8)
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            PlayerIconButton {
                objectName: "miniPlayerPrevious"
                iconName: AdaptiveIcons.skip_previous
                iconSize: 24
                onClicked: MediaPlayer.previous()
            }
            Item { Layout.preferredWidth: 4 }
            Item {
                Layout.preferredWidth: playPause.implicitWidth
                Layout.preferredHeight: playPause.implicitHeight
                PlayerIconButton {
                    id: playPause
                    objectName: "miniPlayerPlayPause"
                    readonly property bool loading: MediaPlayer.buttonState === MediaPlayer.Loading
                    anchors.fill: parent
                    iconName: MediaPlayer.buttonState === MediaPlayer.Playing ? AdaptiveIcons.pause : AdaptiveIcons.play
                    iconSize: 30
                    enabled: !loading
                    contentItem.visible: !loading
                    onClicked: MediaPlayer.playOrPause()
                }
                AdaptiveProgressRing {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    color: "#ffffff"
                    visible: playPause.loading && WindowWatch.seen
                }
            }
            Item { Layout.preferredWidth: 4 }
            PlayerIconButton {
                objectName: "miniPlayerNext"
                iconName: AdaptiveIcons.skip_next
                iconSize: 24
                onClicked: MediaPlayer.next()
            }
        }
    }
}
