import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tunora.Views
import Tunora.L10n

// The small menu on the current song under the now-playing page's more
// button: right under the button, its right edge on the button's, kept
// inside the program window (WindowRules.optionsPopupPosition). It grows out
// of its top right corner. Every row closes it before doing its work. It
// takes the focus while open, as the option windows do.
Popup {
    id: popup
    // The song's Value and the anchor in program window coordinates, as
    // Modals hands them over.
    property var song
    property point anchorPosition
    property size anchorSize
    readonly property point position: parent
        ? WindowRules.optionsPopupPosition(parent.width, parent.height, anchorPosition, anchorSize)
        : Qt.point(0, 0)

    parent: Overlay.overlay
    x: position.x
    y: position.y
    width: WindowTheme.popupWidth
    modal: true
    dim: true
    focus: true
    padding: 0
    topPadding: WindowTheme.popupPaddingY
    bottomPadding: WindowTheme.popupPaddingY
    transformOrigin: Popup.TopRight
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle {
        color: WindowTheme.popupBarrier
        Accessible.name: "Dismiss"
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: WindowTheme.popupDuration }
        NumberAnimation { property: "scale"; from: 0.9; to: 1; duration: WindowTheme.popupDuration; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: WindowTheme.popupDuration }
        NumberAnimation { property: "scale"; from: 1; to: 0.9; duration: WindowTheme.popupDuration; easing.type: Easing.InCubic }
    }

    background: Item {
        Backdrop {
            id: backdrop
            objectName: "popupBackdrop"
            anchors.fill: parent
            panel: popup
            radius: WindowTheme.popupRadius
            sigma: WindowTheme.popupBlur
            dim: WindowTheme.popupBarrier
        }
        Rectangle {
            anchors.fill: parent
            objectName: "popupPanel"
            color: AppTheme.panelColor(WindowTheme.popupGlass, WindowTheme.popupPanel, backdrop.shadersRun)
            radius: WindowTheme.popupRadius
            border.width: WindowTheme.popupBorderWidth
            border.color: WindowTheme.popupBorder
        }
    }

    SongWindowModel {
        id: model
        item: popup.song
    }

    function run(action) {
        popup.close()
        action()
    }

    component MenuRow: Rectangle {
        id: row
        property string icon
        property string label
        property bool chevron: false
        signal activated()
        Layout.fillWidth: true
        implicitHeight: WindowTheme.popupRowHeight
        color: mouse.containsMouse ? WindowTheme.glassHover : "transparent"
        function activate() { activated() }
        activeFocusOnTab: true
        Accessible.role: Accessible.MenuItem
        Accessible.name: label
        Accessible.onPressAction: activate()
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: WindowTheme.popupRowInset
            anchors.rightMargin: WindowTheme.popupRowInset
            spacing: AppTheme.spaceM
            AdaptiveIcon { name: row.icon; size: WindowTheme.popupRowIconSize; color: WindowTheme.popupIcon }
            Text {
                Layout.fillWidth: true
                text: row.label
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: WindowTheme.glassText
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.textLabel
                font.weight: Font.Medium
            }
            AdaptiveIcon {
                visible: row.chevron
                name: row.LayoutMirroring.enabled ? AdaptiveIcons.chevron_left : AdaptiveIcons.chevron_right
                size: WindowTheme.popupChevronSize
                color: WindowTheme.popupChevron
            }
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: row.activated()
        }
        FocusRing {
            inside: true
            ringColor: AppTheme.focusRingOnDark
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        Keys.onPressed: event => Keyboard.select(event, Window.activeFocusItem)
        MenuRow {
            objectName: "popupDownload"
            visible: model.showDownload
            icon: AdaptiveIcons.download
            label: S.Download
            onActivated: popup.run(model.download)
        }
        MenuRow {
            objectName: "popupAddToPlaylist"
            icon: AdaptiveIcons.library_add
            label: S.Add_To_Playlist
            onActivated: popup.run(model.addToPlaylist)
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: WindowTheme.popupDividerInset
            Layout.rightMargin: WindowTheme.popupDividerInset
            Layout.preferredHeight: 1
            color: WindowTheme.popupDivider
        }
        MenuRow {
            objectName: "popupArtists"
            visible: model.showArtists
            icon: AdaptiveIcons.people
            label: S.Artists
            chevron: true
            onActivated: popup.run(model.openArtists)
        }
        MenuRow {
            objectName: "popupAlbum"
            visible: model.showAlbum
            icon: AdaptiveIcons.album
            label: S.Album
            chevron: true
            onActivated: popup.run(model.openAlbum)
        }
        MenuRow {
            objectName: "popupShare"
            icon: AdaptiveIcons.share
            label: S.Share
            onActivated: popup.run(model.share)
        }
    }
}
