import QtQuick

// What a page shows where its list has nothing to list: an icon over a
// short text saying so, centred, wrapping within the width it is given.
// Its text is the program's own (no rich text).
Column {
    id: empty
    property string text
    // A glyph of the icon font; "" shows the text alone.
    property string icon

    spacing: AppTheme.spacing * 2
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    AdaptiveIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: empty.icon.length > 0
        name: empty.icon
        size: ViewTheme.emptyIconSize
        color: AppTheme.hintColor
    }
    Text {
        width: Math.min(implicitWidth, empty.width)
        anchors.horizontalCenter: parent.horizontalCenter
        text: empty.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: AppTheme.backgroundText
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.bodyLarge.pixelSize
    }
}
