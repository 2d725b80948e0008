import QtQuick
import QtQuick.Controls
import Tunora.Views

// "Checking for updates…" with a spinning ring, while the manual check
// runs; a tap outside does not close it. The check closes it by its id.
UpdateDialogFrame {
    id: dialog
    objectName: "updateCheckingDialog"
    dismissible: false
    panelWidth: Math.min(ring.implicitWidth + UpdateTheme.ringGap + label.implicitWidth + 2 * UpdateTheme.padding,
                         width - 2 * UpdateTheme.margin)
    panelHeight: row.height + 2 * UpdateTheme.padding

    Row {
        id: row
        x: UpdateTheme.padding
        y: UpdateTheme.padding
        width: dialog.panelWidth - 2 * UpdateTheme.padding
        spacing: UpdateTheme.ringGap
        // The theme's ring: the controls' own indicator is drawn dark and
        // vanished on the dark panel.
        AdaptiveProgressRing {
            id: ring
            objectName: "updateCheckingRing"
            anchors.verticalCenter: label.verticalCenter
        }
        Text {
            id: label
            objectName: "updateCheckingText"
            width: Math.min(implicitWidth, row.width - ring.width - row.spacing)
            text: "Checking for updates\u2026"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: AppTheme.surfaceText
            font.family: AppTheme.fontFamily
            font.pixelSize: AppTheme.bodyLarge.pixelSize
        }
    }
}
