import QtQuick
import QtQuick.Controls

// A page whose screen is not built yet: its title and nothing else.
Item {
    property string title
    property var extra
    Text {
        anchors.centerIn: parent
        text: parent.title
        textFormat: Text.PlainText
        color: AppTheme.backgroundText
        font.family: AppTheme.fontFamily
        font.pixelSize: AppTheme.mediumTextSize
        font.weight: Font.Black
    }
}
