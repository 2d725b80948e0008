import QtQuick
import QtQuick.Templates as T

// A filled text field without a border line: the hint, a prefix view
// (prefix: Component) and a suffix view. textEdited() and accepted() are
// the change and submit actions; inputMethodHints the keyboard type.
T.TextField {
    id: field
    property color fillColor: AppTheme.fieldFill
    property real radius: AppTheme.fieldRadius
    property Component prefix
    property Component suffix
    property real contentPadding: AppTheme.spacing * 1.5

    implicitWidth: 280
    implicitHeight: AppTheme.fieldHeight
    // The prefix stands at the start, which is the right in a right-to-left
    // layout (the anchors below mirror; the paddings follow them).
    readonly property real startSpace: prefixView.active ? prefixView.width + AppTheme.spacing : 0
    readonly property real endSpace: suffixView.active ? suffixView.width + AppTheme.spacing : 0
    leftPadding: contentPadding + (LayoutMirroring.enabled ? endSpace : startSpace)
    rightPadding: contentPadding + (LayoutMirroring.enabled ? startSpace : endSpace)
    verticalAlignment: TextInput.AlignVCenter
    font: AppTheme.bodyLarge
    color: AppTheme.surfaceText
    selectionColor: AppTheme.primary
    selectedTextColor: AppTheme.primaryText
    placeholderTextColor: AppTheme.hintColor

    background: Rectangle {
        radius: field.radius
        color: field.fillColor
    }
    FocusRing {
        controlRadius: field.radius
        ringColor: field.color
    }

    // Above the field's own input handling (the background lies beneath
    // it), so that buttons in them take their clicks.
    Loader {
        id: prefixView
        anchors.left: parent.left
        anchors.leftMargin: field.contentPadding
        anchors.verticalCenter: parent.verticalCenter
        active: field.prefix !== null
        sourceComponent: field.prefix
    }
    Loader {
        id: suffixView
        anchors.right: parent.right
        anchors.rightMargin: field.contentPadding
        anchors.verticalCenter: parent.verticalCenter
        active: field.suffix !== null
        sourceComponent: field.suffix
    }

    Text {
        x: field.leftPadding
        width: field.width - field.leftPadding - field.rightPadding
        height: field.height
        verticalAlignment: Text.AlignVCenter
        visible: field.text === "" && field.preeditText === ""
        text: field.placeholderText
        textFormat: Text.PlainText
        font: field.font
        color: field.placeholderTextColor
        elide: Text.ElideRight
    }
}
