import QtQuick
import QtQuick.Controls
import Tunora.Views
import Tunora.L10n

// The backup's part selector: a sheet of five unticked check boxes and the
// Share and Save buttons. A button with at least one part ticked closes the
// sheet with chosen(action, parts): its action ("Share" or "Save", not the
// localised label) and the lower-cased labels of the ticked rows, in row
// order. With none ticked the buttons are disabled; dismissed, it closes
// without a choice.
BottomSheet {
    id: sheet
    objectName: "backupSelector"
    // The rows' labels, in order (BackupStorageCubit.partLabels()).
    property var labels: []
    property var ticked: labels.map(() => false)
    readonly property bool anyTicked: ticked.indexOf(true) >= 0
    signal chosen(string action, var parts)

    function pick(action) {
        const parts = []
        for (let i = 0; i < labels.length; ++i) {
            if (ticked[i])
                parts.push(labels[i].toLowerCase())
        }
        if (parts.length > 0)
            chosen(action, parts)
        close()
    }

    contentItem: BottomModalLayout {
        maximumHeight: sheet.parent.height * 0.8
        title: Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: S.Select_Backup
            textFormat: Text.PlainText
            color: AppTheme.surfaceText
            font: AppTheme.titleLarge
        }
        Rectangle {
            readonly property int hairline: 1
            width: parent.width
            height: hairline
            color: AppTheme.dividerColor
        }
        Repeater {
            model: sheet.labels
            AdaptiveCheckBox {
                objectName: "backupPart" + index
                required property int index
                required property string modelData
                width: parent ? parent.width : 0
                text: modelData
                checked: sheet.ticked[index]
                onToggled: {
                    const next = sheet.ticked.slice()
                    next[index] = checked
                    sheet.ticked = next
                }
            }
        }
        Item {
            width: parent.width
            height: buttons.implicitHeight + 2 * AppTheme.spacing
            Row {
                id: buttons
                anchors.centerIn: parent
                spacing: AppTheme.spaceXl
                AdaptiveFilledButton {
                    objectName: "backupShare"
                    text: S.Share
                    enabled: sheet.anyTicked
                    foregroundColor: AppTheme.background
                    onClicked: sheet.pick("Share")
                }
                AdaptiveFilledButton {
                    objectName: "backupSave"
                    text: S.Save
                    enabled: sheet.anyTicked
                    foregroundColor: AppTheme.background
                    onClicked: sheet.pick("Save")
                }
            }
        }
    }
}
