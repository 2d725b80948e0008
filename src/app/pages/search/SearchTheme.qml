pragma Singleton
import QtQuick

// The search page's own sizes and colours, over the theme's.
QtObject {
    // At this width or less the field carries its back button and the bar
    // adds no leading control.
    readonly property int narrowWidth: 400
    readonly property int fieldMaxWidth: 350
    readonly property int fieldRadius: 35
    // The theme's grey at 30 %.
    readonly property color fieldFill: Qt.rgba(0.6196, 0.6196, 0.6196, 0.3)
    readonly property int contentMaxWidth: 1000
    readonly property int contentPadding: 8
    readonly property int sectionRadius: 8
    readonly property int sectionTitleSize: 20
    readonly property int moreButtonTextSize: 12
    // Between the failure's text and its Retry button.
    readonly property int errorGap: 20
    readonly property int suggestionsMaxHeight: 420
    // The pause after a keystroke before the suggestions are asked for.
    readonly property int suggestionPause: 250

    // For an answer without a single row that brings no words of its own;
    // the service's own words for it.
    readonly property string noResults: "No results found"

    readonly property string history: "history"
    readonly property string clear: "close"
}
