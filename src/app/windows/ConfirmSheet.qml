import QtQuick
import QtQuick.Controls
import Tunora.Views
import Tunora.L10n

// The yes/no sheet every destructive action asks through. It answers its
// request once: true by the red done button, false by the other button, a
// tap on the barrier or Escape.
BottomSheet {
    id: sheet
    property int requestId
    property string message
    property string cancelText
    property string doneText
    property bool answered: false

    function answer(done) {
        if (!answered) {
            answered = true
            Modals.answerConfirm(requestId, done)
        }
        close()
    }

    onClosed: answer(false)

    contentItem: BottomModalLayout {
        id: layout
        maximumHeight: sheet.parent.height * 0.8
        title: Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: S.Confirm
            color: AppTheme.surfaceText
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bigTextSize
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: sheet.message
            textFormat: Text.PlainText
            color: AppTheme.surfaceText
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyMedium.pixelSize + 2
        }
        actions: [
            AdaptiveButton {
                objectName: "confirmCancel"
                text: sheet.cancelText.length > 0 ? sheet.cancelText : S.No
                onClicked: sheet.answer(false)
            },
            AdaptiveFilledButton {
                objectName: "confirmDone"
                backgroundColor: WindowTheme.danger
                foregroundColor: "white"
                text: sheet.doneText.length > 0 ? sheet.doneText : S.Yes
                onClicked: sheet.answer(true)
            }
        ]
    }
}
