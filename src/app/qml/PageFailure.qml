import QtQuick
import Tunora.L10n

// A page's failure: its text, centred, and under it a Retry button (the
// same as the search page's). The text is the failure's own and shows as
// plain text; the objectNames of the text and the button are the page's.
//
//   PageFailure {
//       anchors.centerIn: parent
//       width: parent.width - 2 * AppTheme.spacing
//       visible: holder.state === PageCubit.Error
//       text: holder.errorText
//       textName: "browseError"; retryName: "browseRetry"
//       onRetry: holder.load()
//   }
Column {
    id: failure
    property string text
    property string textName
    property string retryName
    signal retry()

    spacing: AppTheme.failureGap

    Text {
        objectName: failure.textName
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, parent.width)
        text: failure.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: AppTheme.backgroundText
        font: AppTheme.bodyLarge
    }
    AdaptiveOutlinedButton {
        objectName: failure.retryName
        anchors.horizontalCenter: parent.horizontalCenter
        icon.name: AdaptiveIcons.refresh
        text: S.Retry
        onClicked: failure.retry()
    }
}
