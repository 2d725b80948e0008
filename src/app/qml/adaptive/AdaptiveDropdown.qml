import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// A drop-down list of texts (model: a list of strings) that shows the entry
// at `value` and tells the user's choice through chosen(index); it keeps
// showing `value` until its owner sets the new one. Tab reaches it; Space,
// Enter or a click opens it; the arrow keys move in the open list, Enter
// picks, Escape closes.
T.ComboBox {
    id: control
    property int value: -1
    property int maximumWidth: 220
    signal chosen(int index)

    currentIndex: value
    onActivated: index => {
        chosen(index)
        currentIndex = Qt.binding(() => control.value)
    }

    function activate() { popup.open() }

    implicitWidth: Math.min(maximumWidth, Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding))
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)
    // The arrow's room is on the arrow's side: the template does not swap
    // the paddings of a mirrored control.
    leftPadding: mirrored ? AppTheme.spacing + arrow.width : AppTheme.spacing * 1.5
    rightPadding: mirrored ? AppTheme.spacing * 1.5 : AppTheme.spacing + arrow.width
    font: AppTheme.smallTextStyle

    contentItem: Text {
        text: control.displayText
        textFormat: Text.PlainText
        font: control.font
        color: AppTheme.surfaceText
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: AdaptiveIcon {
        id: arrow
        x: control.mirrored ? AppTheme.spacing / 2 : control.width - width - AppTheme.spacing / 2
        y: (control.height - height) / 2
        name: AdaptiveIcons.chevron_down
        size: AppTheme.iconSize
    }
    background: Rectangle {
        implicitHeight: AppTheme.buttonHeight
        radius: AppTheme.fieldRadius
        color: control.pressed ? AppTheme.pressedOverlay : control.hovered ? AppTheme.hoverOverlay : "transparent"
    }
    delegate: T.ItemDelegate {
        id: entry
        required property int index
        required property var modelData
        width: ListView.view ? ListView.view.width : implicitWidth
        implicitHeight: AppTheme.buttonHeight
        leftPadding: AppTheme.spacing * 1.5
        rightPadding: AppTheme.spacing * 1.5
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            text: entry.modelData
            textFormat: Text.PlainText
            font: control.font
            color: AppTheme.surfaceText
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            color: entry.highlighted ? AppTheme.hoverOverlay : "transparent"
        }
    }
    popup: T.Popup {
        // Under the control, flush with its end edge, and never past the
        // window's edges: a list wider than a control at the end of a row
        // would run off the window.
        x: control.mirrored ? 0 : control.width - width
        y: control.height
        margins: AppTheme.spacing
        width: Math.max(control.width, 200)
        height: Math.min(contentItem.implicitHeight, 360)
        padding: 4
        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
        }
        background: Rectangle {
            radius: AppTheme.cardRadius
            color: AppTheme.surfaceContainerLow
            border.width: 1
            border.color: AppTheme.dividerColor
        }
    }
    FocusRing {
        controlRadius: AppTheme.fieldRadius
    }
}
