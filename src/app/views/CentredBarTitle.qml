import QtQuick

// An app bar's title centred over the bar, for the bar's titleItem.
Text {
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    elide: Text.ElideRight
    font: AppTheme.titleLarge
    color: AppTheme.surfaceText
}
