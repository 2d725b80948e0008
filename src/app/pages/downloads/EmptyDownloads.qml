import QtQuick
import Tunora.L10n

// What the download pages show when they have nothing to list: the download
// icon over "No Songs", centred in the space the list would take.
Column {
    spacing: AppTheme.spacing

    AdaptiveIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: AdaptiveIcons.download
        size: DownloadsTheme.emptyIconSize
        color: AppTheme.greyColor
    }
    Text {
        objectName: "emptyDownloadsText"
        anchors.horizontalCenter: parent.horizontalCenter
        text: (S.localeName, S.nSongs(0))
        textFormat: Text.PlainText
        font: AppTheme.bodyLarge
        color: AppTheme.backgroundText
    }
}
