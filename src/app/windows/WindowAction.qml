import QtQuick
import QtQuick.Layouts

// One action row of an option window: icon, label and an optional chevron;
// highlights on hover. Tab reaches it and the Select keys activate it.
Rectangle {
    id: action
    property string icon
    property string label
    property bool chevron: false
    signal activated()

    implicitHeight: 48
    function activate() { activated() }
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: activate()
    color: mouse.containsMouse ? WindowTheme.glassHover : "transparent"
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 16
        AdaptiveIcon { name: action.icon; color: WindowTheme.glassText }
        Text {
            Layout.fillWidth: true
            text: action.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: WindowTheme.glassText
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyMedium.pixelSize + 1
        }
        AdaptiveIcon {
            visible: action.chevron
            name: action.LayoutMirroring.enabled ? AdaptiveIcons.chevron_left : AdaptiveIcons.chevron_right
            color: WindowTheme.glassText
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: action.activated()
    }
    FocusRing {
        inside: true
        ringColor: AppTheme.focusRingOnDark
    }
}
