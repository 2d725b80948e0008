import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tunora.Views
import Tunora.L10n

// The artists of a song or collection; a row opens the artist's page in
// place of the current location. Every row shows the item's artwork (or a
// person) in its avatar.
GlassWindow {
    id: window
    // The artist entries' List and the artwork's address ("" for none), as
    // Modals hands them over.
    property var artists
    property string artworkUrl
    title: S.Artists
    windowHeight: 500

    ArtistsWindowModel {
        id: model
        artists: window.artists
    }

    ListView {
        id: list
        objectName: "artistList"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: model.names
        delegate: Rectangle {
            id: row
            required property int index
            required property string modelData
            width: ListView.view.width
            height: 64
            color: mouse.containsMouse ? WindowTheme.glassHover : "transparent"
            function activate() {
                window.close()
                model.open(row.index)
            }
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: row.modelData
            Accessible.onPressAction: activate()
            FocusRing {
                inside: true
                ringColor: AppTheme.focusRingOnDark
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 16
                Rectangle {
                    id: avatar
                    Layout.preferredWidth: 48
                    Layout.preferredHeight: 48
                    radius: 24
                    color: WindowTheme.artworkPlaceholder
                    AdaptiveIcon {
                        anchors.centerIn: parent
                        visible: picture.status !== Image.Ready
                        name: WindowTheme.person
                        color: WindowTheme.glassText
                    }
                    RoundedImage {
                        id: picture
                        anchors.fill: parent
                        visible: picture.status === Image.Ready
                        source: window.artworkUrl
                        fillMode: Image.PreserveAspectCrop
                        radius: avatar.radius
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: row.modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: WindowTheme.glassText
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AppTheme.bodyLarge.pixelSize
                }
                AdaptiveIcon {
                    name: row.LayoutMirroring.enabled ? AdaptiveIcons.chevron_left : AdaptiveIcons.chevron_right
                    color: WindowTheme.glassText
                }
            }
            MouseArea {
                id: mouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: row.activate()
            }
        }
    }
}
