import QtQuick
import QtQuick.Layouts

// One section of the search results: on a results page a header row with
// the title and, when the section offers one, the button to its "more"
// page; then one row per item, each a SongTile following the search rules.
Column {
    id: section
    // The section's index and roles in the holder's SectionListModel.
    required property int index
    required property var model
    // The holder, which opens the "more" page.
    required property var cubit
    property bool isMore: false

    readonly property bool hasHeader: model.title.length > 0 && !isMore

    spacing: 0

    Item {
        width: parent.width
        height: section.hasHeader ? header.implicitHeight + AppTheme.spacing : 0
        visible: section.hasHeader
        RowLayout {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: AppTheme.spacing
            anchors.rightMargin: AppTheme.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: AppTheme.spacing
            Text {
                Layout.fillWidth: true
                text: section.model.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: AppTheme.bodyColor
                font.family: AppTheme.fontFamily
                font.pixelSize: SearchTheme.sectionTitleSize
                font.weight: Font.Bold
            }
            AdaptiveOutlinedButton {
                objectName: "moreButton"
                visible: section.model.trailingText.length > 0
                text: section.model.trailingText
                font.pixelSize: SearchTheme.moreButtonTextSize
                onClicked: section.cubit.openMore(section.index)
            }
        }
    }

    Repeater {
        model: section.model.items
        delegate: SongTile {
            // Rows that play are the song rows others look for.
            objectName: model.plays ? "songTile" : "itemTile"
            width: section.width
            listModel: section.model.items
        }
    }
}
