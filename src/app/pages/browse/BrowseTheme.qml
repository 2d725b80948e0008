pragma Singleton
import QtQuick

// The browse page's own sizes and texts, over the theme's.
QtObject {
    // Above this width the header card is a row, at it or below a column.
    readonly property int rowMinWidth: 601
    readonly property int imageSize: 250
    readonly property int imageRadius: 8
    readonly property int contentMaxWidth: 1000
    readonly property int contentPadding: 8
    // Between the picture and the texts, and above and below each text.
    readonly property int headerGap: 4
    readonly property int subtitleLines: 2
    readonly property int descriptionLinesRow: 3
    readonly property int descriptionLinesColumn: 2
    readonly property int buttonSpacing: 8
    readonly property int roundButtonSize: 40
    readonly property int roundIconSize: 20
    readonly property int playRadius: 8
    readonly property int playIconSize: 26
    readonly property int playTextSize: 18
    readonly property int titleSize: 20

    // Fixed English in every language.
    readonly property string playAll: "Play All"
}
