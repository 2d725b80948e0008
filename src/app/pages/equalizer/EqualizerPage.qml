import QtQuick

// The equalizer page. The audio player of this system has no equalizer, so
// the page never gets its content: it shows a centred loading indicator and
// nothing else, and the user leaves it with the back navigation. The
// indicator turns only while the page is shown.
FocusScope {
    id: page
    objectName: "equalizerPage"
    property var extra

    AdaptiveProgressRing {
        objectName: "equalizerLoading"
        anchors.centerIn: parent
    }
}
