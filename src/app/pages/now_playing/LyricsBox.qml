import QtQuick
import Tunora.Views
import Qt5Compat.GraphicalEffects

// The lyrics panel of the now-playing page's wide layout: looks up the
// lyrics of `song` (a song map) when its video id changes, tells the page
// whether it found any (lyricsLoaded), and shows them: synced lines that
// follow the playback position, plain text, or a short text. The page keeps
// one panel alive while its wide layout shows, hidden (`active` false) until
// lyrics are found; removed, it lets the display sleep.
Item {
    id: box
    objectName: "lyricsBox"
    property var song
    property bool active: true
    signal lyricsLoaded(bool found)
    readonly property alias model: holder
    QtObject {
        id: local
        // Only the fade mask's alpha counts: opaque where the lines show.
        readonly property color maskShown: "white"
    }

    LyricsBoxCubit {
        id: holder
        song: box.song
        onLyricsLoaded: found => box.lyricsLoaded(found)
    }
    Component.onDestruction: holder.close()

    Item {
        anchors.fill: parent
        anchors.margins: PlayerTheme.lyricsInset

        AdaptiveProgressRing {
            objectName: "lyricsLoading"
            anchors.centerIn: parent
            color: PlayerTheme.darkTheme.primary
            visible: holder.kind === LyricsBoxCubit.Waiting && box.WindowWatch.seen
        }
        Text {
            objectName: "lyricsNotFound"
            anchors.centerIn: parent
            width: parent.width
            visible: holder.kind === LyricsBoxCubit.Failed || holder.kind === LyricsBoxCubit.Empty
            text: holder.kind === LyricsBoxCubit.Failed ? "No Lyrics Found" : "No Lyrics found!"
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: PlayerTheme.noLyricsColour
            font.family: AppTheme.fontFamily
            font.pixelSize: PlayerTheme.noLyricsSize
        }
        PlainLyrics {
            anchors.fill: parent
            visible: holder.kind === LyricsBoxCubit.Plain
            text: visible ? holder.plainText : ""
        }
        Loader {
            id: synced
            anchors.fill: parent
            active: holder.kind === LyricsBoxCubit.Synced
            layer.enabled: active && GraphicsInfo.api !== GraphicsInfo.Software
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: synced.width
                    height: synced.height
                    gradient: Gradient {
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: PlayerTheme.syncedFadeFrom; color: local.maskShown }
                        GradientStop { position: PlayerTheme.syncedFadeTo; color: local.maskShown }
                        GradientStop { position: 1; color: "transparent" }
                    }
                }
            }
            sourceComponent: SyncedLyrics {
                lyrics: holder
                active: box.active && box.visible
                position: MediaPlayer.position
            }
        }
    }
}
