import QtQuick
import Tunora.Views

// One song's artwork through the fall-back chain: the shown size, then the
// medium and the low quality. The image last loaded stays on screen while
// the next one loads, so a new song never flashes an empty box. Until a
// first image is on screen (a host that holds its answer may never give
// one) and after the last address fails, the placeholder (a music note)
// shows.
Item {
    id: root
    // The song's first thumbnail address.
    property string url
    // Rewrite the address for this logical width at the screen's ratio;
    // 0: ask for the high quality.
    property real requestWidth: 0
    property real dp: Screen.devicePixelRatio
    property int fillMode: Image.PreserveAspectCrop
    property real radius: 0
    // The size to decode the picture at; unset (0 by 0), its own size.
    property size decodeSize
    property color placeholderColor: ViewTheme.imagePlaceholder
    property color placeholderIconColor: ViewTheme.imagePlaceholderIcon
    // Tells a new song from the same song's new list: a change forgets the
    // image reported last.
    property string songKey
    property bool failed: attempt >= chain.length
    property var chain: url.length > 0 ? ViewRules.thumbnailChain(url, dp, requestWidth) : []
    property int attempt: 0
    property string shown
    property string reported

    // Each distinct image once, after it is on screen.
    signal imageLoaded(string source)

    onChainChanged: attempt = 0
    onSongKeyChanged: reported = ""

    Rectangle {
        objectName: "thumbnailPlaceholder"
        anchors.fill: parent
        visible: root.failed || root.chain.length === 0 || root.shown.length === 0
        radius: root.radius
        color: root.placeholderColor
        AdaptiveIcon {
            anchors.centerIn: parent
            name: ViewTheme.music_note
            size: Math.max(12, Math.min(parent.width, parent.height) * 0.45)
            color: root.placeholderIconColor
        }
    }
    // The image on screen.
    RoundedImage {
        anchors.fill: parent
        source: root.shown
        fillMode: root.fillMode
        radius: root.radius
        decodeSize: root.decodeSize
        visible: !root.failed
    }
    // The address being tried; shown through the image above once ready
    // (both load the same address at the same size: one download, one
    // pixmap).
    Image {
        id: loading
        visible: false
        // The decode size when one is set, else unset (undefined resets
        // it): a plain binding rather than a Binding object for each image.
        sourceSize: root.decodeSize.width > 0 && root.decodeSize.height > 0 ? root.decodeSize : undefined
        source: root.attempt < root.chain.length ? root.chain[root.attempt] : ""
        asynchronous: true
        onStatusChanged: {
            if (status === Image.Ready) {
                root.shown = source
                if (root.reported !== root.shown) {
                    root.reported = root.shown
                    // Later, from the signal itself rather than a closure
                    // made for each image: a call queued for a thumbnail
                    // that is gone by then (a row or card scrolled out and
                    // destroyed) is dropped.
                    Qt.callLater(root.imageLoaded, root.reported)
                }
            } else if (status === Image.Error) {
                root.attempt = root.attempt + 1
            }
        }
    }
}
