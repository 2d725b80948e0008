import QtQuick

// One glyph of the icon font by its name.
Text {
    property string name
    property int size: 24
    text: name
    font.family: AdaptiveIcons.fontFamily
    font.pixelSize: size
    color: AppTheme.iconColor
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
