import QtQuick
import Tunora.L10n

// A text from outside collapsed to a few lines, with a "Show More" link
// while it is cut short and "Show Less" once opened. The text is always
// plain: markup shows as written and loads nothing. The link takes the
// keyboard focus; the Select keys and a click open or close the text.
Column {
    id: root
    property string text
    // The lines shown while collapsed.
    property int collapsedLines: 3
    property bool expanded: false
    property color color: AppTheme.bodyColor
    property color linkColor: ViewTheme.link
    property font font: AppTheme.bodyMedium
    property int horizontalAlignment: Text.AlignLeft

    spacing: 2

    Text {
        id: body
        objectName: "expandableBody"
        width: root.width
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        maximumLineCount: root.expanded ? 2147483647 : root.collapsedLines
        elide: Text.ElideRight
        horizontalAlignment: root.horizontalAlignment
        color: root.color
        font: root.font
    }
    Text {
        id: link
        objectName: "expandableLink"
        // Anchored so that the alignment follows the text's, also mirrored.
        x: root.horizontalAlignment === Text.AlignHCenter ? (root.width - width) / 2
           : (root.horizontalAlignment === Text.AlignRight) !== root.LayoutMirroring.enabled ? root.width - width : 0
        visible: root.text.length > 0 && (body.truncated || root.expanded)
        text: root.expanded ? S.Show_Less : S.Show_More
        textFormat: Text.PlainText
        color: root.linkColor
        font.family: root.font.family
        font.pixelSize: root.font.pixelSize
        font.weight: Font.Medium
        function activate() { root.expanded = !root.expanded }
        activeFocusOnTab: true
        Accessible.role: Accessible.Link
        Accessible.name: text
        Accessible.onPressAction: activate()
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: link.activate()
        }
        FocusRing { controlRadius: 2 }
    }
}
