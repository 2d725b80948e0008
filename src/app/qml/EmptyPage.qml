import QtQuick
import QtQuick.Controls

// A bare page: its title, centred, and nothing else. No route leads to it;
// the internet guard's case and its screenshot stand it in for a page.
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
