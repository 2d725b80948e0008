import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Tunora.Views

// The now-playing page's seek bar: the playback position over the buffered
// part on a thin round-capped track, a small thumb and the time labels
// under it. Values are milliseconds. While the user holds the thumb the
// bar shows where it is dragged; on release the player seeks there. Time
// runs left to right in every language: the bar and its labels are never
// mirrored.
Column {
    id: root
    spacing: 4
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
    readonly property alias slider: slider
    // The slider's object name; "" for a copy that is not shown.
    property string sliderName: "seekBar"

    function timeText(ms) {
        const total = Math.max(0, Math.floor(ms / 1000))
        const hours = Math.floor(total / 3600)
        const minutes = Math.floor((total % 3600) / 60)
        const seconds = total % 60
        const two = n => (n < 10 ? "0" : "") + n
        return hours > 0 ? hours + ":" + two(minutes) + ":" + two(seconds) : minutes + ":" + two(seconds)
    }

    T.Slider {
        id: slider
        objectName: root.sliderName
        width: root.width
        implicitHeight: 20
        from: 0
        // A total of zero (none reported yet) still gives a usable range.
        to: Math.max(1, MediaPlayer.total)
        live: true
        readonly property real buffered: MediaPlayer.buffered
        FocusRing {
            controlRadius: slider.height / 2
            ringColor: AppTheme.focusRingOnDark
        }

        // Follows the player except while it is held.
        Binding on value {
            when: !slider.pressed && slider.keyTarget < 0
            value: MediaPlayer.position
            restoreMode: Binding.RestoreNone
        }
        onPressedChanged: if (!pressed) MediaPlayer.seek(value)

        // The keys, as sliders take them: the arrows step `keyStep`, Page
        // Up and Page Down a tenth of the song, Home and End go to its
        // ends. Each press seeks at once from the position shown, which
        // takes the target until the player reports its new position (so
        // that presses in a row add up). Taken here, the keys never reach
        // the slider's own handling, which would press and release it and
        // seek to where it already is.
        readonly property int keyStep: 5000
        // The last key press's target while the player has not reported a
        // position near it (a report sent before the seek can still come
        // in after it); -1 otherwise. The hold ends after a second whatever
        // the player says.
        property real keyTarget: -1
        function keySeek(target) {
            const clamped = Math.max(from, Math.min(to, target))
            keyTarget = clamped
            keyHold.restart()
            value = clamped
            MediaPlayer.seek(clamped)
        }
        Connections {
            target: MediaPlayer
            enabled: slider.keyTarget >= 0
            function onProgressChanged() {
                if (Math.abs(MediaPlayer.position - slider.keyTarget) < 1000)
                    slider.keyTarget = -1
            }
        }
        Timer {
            id: keyHold
            interval: 1000
            onTriggered: slider.keyTarget = -1
        }
        Keys.onPressed: event => {
            if (event.modifiers !== Qt.NoModifier && event.modifiers !== Qt.KeypadModifier)
                return
            const page = (to - from) / 10
            const targets = {
                [Qt.Key_Left]: value - keyStep,
                [Qt.Key_Down]: value - keyStep,
                [Qt.Key_Right]: value + keyStep,
                [Qt.Key_Up]: value + keyStep,
                [Qt.Key_PageDown]: value - page,
                [Qt.Key_PageUp]: value + page,
                [Qt.Key_Home]: from,
                [Qt.Key_End]: to,
            }
            if (!(event.key in targets))
                return
            keySeek(targets[event.key])
            event.accepted = true
        }

        // The bars and the thumb move in whole pixels: the player reports
        // its position many times a second, and a move of a fraction of a
        // pixel would repaint them (and all that lies over the moving
        // background behind them) for nothing to see.
        background: Item {
            x: slider.leftPadding
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.availableWidth
            height: 4
            Rectangle {
                anchors.fill: parent
                radius: 2
                color: PlayerTheme.darkTheme.track
            }
            Rectangle {
                height: parent.height
                radius: 2
                width: Math.round(parent.width * Math.min(1, slider.buffered / slider.to))
                color: PlayerTheme.darkTheme.buffered
            }
            Rectangle {
                height: parent.height
                radius: 2
                width: Math.round(parent.width * slider.visualPosition)
                color: PlayerTheme.darkTheme.primary
            }
        }
        handle: Rectangle {
            x: Math.round(slider.leftPadding + slider.visualPosition * (slider.availableWidth - width))
            y: slider.topPadding + slider.availableHeight / 2 - height / 2
            width: slider.pressed ? 14 : 10
            height: width
            radius: width / 2
            color: PlayerTheme.darkTheme.primary
        }
    }

    Item {
        width: root.width
        height: positionLabel.implicitHeight
        Text {
            id: positionLabel
            objectName: "seekBarPosition"
            text: root.timeText(slider.value)
            color: PlayerTheme.darkTheme.subtitle
            font.family: AppTheme.fontFamily
            font.pixelSize: 12
        }
        Text {
            objectName: "seekBarTotal"
            anchors.right: parent.right
            text: root.timeText(MediaPlayer.total)
            color: PlayerTheme.darkTheme.subtitle
            font.family: AppTheme.fontFamily
            font.pixelSize: 12
        }
    }
}
