import QtQuick
import QtQuick.Controls
import Tunora.State
import Tunora.Views
import Tunora.L10n

// The search page: the suggestion field in the bar (or, on a "more" page,
// the query as its title) and the results of the last search as cards of
// rows. A "more" page pages its results as the list reaches its very end.
// The page sits inside the offline guard: going offline takes the focus
// from the field; coming back searches a page opened with an endpoint again
// and otherwise gives the field the focus.
// A focus scope: the page container gives the focus to the page, and the
// page passes it on to the field.
FocusScope {
    id: page
    objectName: "searchPage"
    property var extra
    // The page's own sizes, colours and texts, over the theme's scale.
    QtObject {
        id: local
        // At this width or less the field carries its back button and the bar
        // adds no leading control.
        readonly property int narrowWidth: 400
        readonly property int fieldMaxWidth: 350
        readonly property int fieldRadius: 35
        // The theme's grey at 30 %.
        readonly property color fieldFill: Qt.rgba(0.6196, 0.6196, 0.6196, 0.3)
        readonly property int contentMaxWidth: 1000
        readonly property int contentPadding: AppTheme.spaceS
        // Between the failure's text and its Retry button.
        readonly property int errorGap: AppTheme.spaceXl
        readonly property int suggestionsMaxHeight: 420
        // The pause after a keystroke before the suggestions are asked for.
        readonly property int suggestionPause: 250
        // For an answer without a single row that brings no words of its own;
        // the service's own words for it.
        readonly property string noResults: "No results found"
        readonly property string history: "history"
        readonly property string clear: "close"
    }

    readonly property bool narrow: width <= local.narrowWidth
    readonly property bool hasQueryText: holder.queryText.length > 0
    // The field of the bar, once built (none on a page with a query text).
    property var field: null
    // The suggestions stay closed once the user has closed them (Escape, a
    // click elsewhere, a submit) or the field has lost the focus over an
    // answer, until the user turns to the field again: types, clicks into
    // it, clears it or presses Down. So a field focused again on the way
    // back to the page does not lay the list over the results.
    property bool suggestionsDismissed: false
    // Something of a search is on the page: its ring, results or failure.
    readonly property bool showsAnswer: holder.state !== SearchCubit.Loading || holder.searching
    // The suggestion the arrow keys point at, or -1 (the field's own text).
    property int highlighted: -1

    function openSuggestions() {
        suggestionsDismissed = false
    }
    function dismissSuggestions() {
        suggestionsDismissed = true
        highlighted = -1
    }
    // Acts on suggestion `index` as a tap on its row does.
    function pickSuggestion(index) {
        const row = suggestionList.itemAtIndex(index)
        if (!row)
            return
        if (row.model.isText) {
            const query = row.model.query
            field.text = query
            submitQuery(query)
        } else {
            dismissSuggestions()
            holder.suggestions.tap(index)
        }
    }

    // Submits a query from the field or a text suggestion: a blank text does
    // nothing; otherwise the field lets go of the focus and the text goes
    // to the search as typed.
    function submitQuery(text) {
        if (!holder.isSubmittable(text))
            return
        if (field) {
            // No suggestions after the submit: the list stays closed.
            field.cancelSuggestions()
            dismissSuggestions()
            field.focus = false
        }
        holder.submit(text)
    }
    function focusField() {
        if (field)
            field.forceActiveFocus()
    }

    // The page container hands the focus to the page it shows; the field
    // takes it from there.
    StackView.onActivated: focusField()

    SearchCubit {
        id: holder
        extra: page.extra
    }

    InternetGuard {
        id: guard
        anchors.fill: parent
        onWentOffline: {
            if (page.field)
                page.field.focus = false
        }
        onRestored: {
            if (holder.hasEndpoint)
                holder.searchAgain()
            else
                page.focusField()
        }

        AdaptiveScaffold {
            id: scaffold
            anchors.fill: parent
            appBar: AdaptiveAppBar {
                id: bar
                automaticallyImplyLeading: !page.narrow
                title: holder.queryText
                titleItem: page.hasQueryText ? null : fieldComponent
            }

            Item {
                id: body
                anchors.fill: parent

                AdaptiveProgressRing {
                    objectName: "searchLoading"
                    anchors.centerIn: parent
                    visible: holder.searching
                }

                // An answer without a single row: the service's own words
                // for it, or the page's.
                Text {
                    objectName: "searchEmpty"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 2 * AppTheme.spacing)
                    visible: holder.noResults
                    text: holder.message.length > 0 ? holder.message : local.noResults
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: AppTheme.backgroundText
                    font: AppTheme.bodyLarge
                }

                Column {
                    anchors.centerIn: parent
                    width: parent.width - 2 * AppTheme.spacing
                    spacing: local.errorGap
                    visible: holder.state === SearchCubit.Error
                    Text {
                        objectName: "searchError"
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(implicitWidth, parent.width)
                        text: holder.errorText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        color: AppTheme.backgroundText
                        font: AppTheme.bodyLarge
                    }
                    AdaptiveOutlinedButton {
                        objectName: "searchRetry"
                        anchors.horizontalCenter: parent.horizontalCenter
                        icon.name: AdaptiveIcons.refresh
                        text: S.Retry
                        onClicked: holder.retry()
                    }
                }

                // One row per shelf header and per item, built only while in
                // view; the rows draw their shelf's card between them.
                ListView {
                    id: results
                    objectName: "searchResults"
                    anchors.fill: parent
                    visible: holder.state === SearchCubit.Success && !holder.noResults
                    readonly property real cardWidth: Math.min(width - 2 * local.contentPadding,
                                                               local.contentMaxWidth)
                    model: SearchRowsModel {
                        sections: holder.sections
                        isMore: holder.isMore
                    }
                    topMargin: local.contentPadding
                    boundsBehavior: Flickable.StopAtBounds
                    // The last row scrolls clear of the mini player.
                    bottomMargin: AppTheme.miniPlayerInset
                    clip: true
                    ScrollBar.vertical: ScrollBar {}
                    // Pages only when the very end is reached, not near it.
                    onContentYChanged: {
                        if (ViewRules.atScrollEnd(contentY - originY, Math.max(0, contentHeight + bottomMargin - height)))
                            holder.loadNext()
                    }
                    delegate: SearchRow {
                        x: (results.width - width) / 2
                        width: results.cardWidth
                        cubit: holder
                        view: results
                    }
                    footer: Item {
                        width: results.width
                        height: (more.visible ? AppTheme.spacing + more.height : 0) + local.contentPadding
                        AdaptiveProgressRing {
                            id: more
                            objectName: "loadingMore"
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: AppTheme.spacing
                            visible: holder.loadingMore
                        }
                    }
                }
            }
        }

        // Sees every press on the page and lets it through: one in the field
        // turns to the suggestions again, any other outside the list closes
        // them.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onPressed: mouse => {
                mouse.accepted = false
                if (!page.field)
                    return
                const inField = page.field.contains(mapToItem(page.field, mouse.x, mouse.y))
                const inList = suggestionBox.open && suggestionBox.contains(mapToItem(suggestionBox, mouse.x, mouse.y))
                if (inField)
                    page.openSuggestions()
                else if (!inList)
                    page.dismissSuggestions()
            }
        }

        // The suggestions, under the field while it has the focus.
        Rectangle {
            id: suggestionBox
            objectName: "suggestions"
            readonly property bool open: page.field !== null && page.field.activeFocus
                                         && !page.suggestionsDismissed && suggestionList.count > 0
            visible: open
            // Re-read whenever the bar's layout may have moved the field.
            x: page.field ? fieldX(page.width, bar.canGoBack, page.field.width) : 0
            function fieldX() { return page.field.mapToItem(guard, 0, 0).x }
            y: AppTheme.appBarHeight
            width: page.field ? page.field.width : 0
            height: Math.min(suggestionList.contentHeight, local.suggestionsMaxHeight)
            radius: AppTheme.cardRadius
            color: AppTheme.cardColor
            border.color: AppTheme.dividerColor
            clip: true

            ListView {
                id: suggestionList
                objectName: "suggestionList"
                anchors.fill: parent
                model: holder.suggestions
                boundsBehavior: Flickable.StopAtBounds
                // A new list points at nothing.
                onCountChanged: page.highlighted = -1
                Connections {
                    target: holder.suggestions
                    function onModelReset() { page.highlighted = -1 }
                }
                Connections {
                    target: page
                    function onHighlightedChanged() {
                        if (page.highlighted >= 0)
                            suggestionList.positionViewAtIndex(page.highlighted, ListView.Contain)
                    }
                }
                delegate: Loader {
                    id: row
                    required property int index
                    required property var model
                    readonly property bool highlighted: index === page.highlighted
                    width: suggestionList.width
                    sourceComponent: model.isText ? textSuggestion : itemSuggestion

                    Rectangle {
                        objectName: "suggestionHighlight"
                        anchors.fill: parent
                        z: -1
                        visible: row.highlighted
                        color: AppTheme.pressedOverlay
                    }

                    Component {
                        id: textSuggestion
                        AdaptiveListTile {
                            objectName: "textSuggestion"
                            title: row.model.query
                            leading: row.model.isHistory ? historyIcon : null
                            onTapped: {
                                page.field.text = row.model.query
                                page.submitQuery(row.model.query)
                            }
                        }
                    }
                    Component {
                        id: itemSuggestion
                        SongTile {
                            objectName: "itemSuggestion"
                            index: row.index
                            model: row.model
                            listModel: holder.suggestions
                        }
                    }
                }
            }
        }
    }

    Component {
        id: historyIcon
        AdaptiveIcon {
            name: local.history
            color: AppTheme.iconColor
        }
    }

    // The suggestion field, at most 350 wide and centred in the bar; at a
    // narrow width it carries the back button before its text.
    Component {
        id: fieldComponent
        Item {
            implicitHeight: searchField.implicitHeight
            AdaptiveTextField {
                id: searchField
                objectName: "searchField"
                anchors.centerIn: parent
                width: Math.min(parent.width - AppTheme.spacing, local.fieldMaxWidth)
                implicitHeight: AppTheme.appBarHeight - AppTheme.spacing
                placeholderText: S.Search_Tunora
                fillColor: local.fieldFill
                radius: local.fieldRadius
                inputMethodHints: Qt.ImhNoPredictiveText
                prefix: page.narrow ? backButton : null
                suffix: clearButton
                function cancelSuggestions() { pause.stop() }
                onAccepted: page.submitQuery(text)
                onTextEdited: {
                    page.openSuggestions()
                    pause.restart()
                }
                onActiveFocusChanged: {
                    if (activeFocus)
                        holder.requestSuggestions(text)
                    else if (page.showsAnswer)
                        page.dismissSuggestions()
                    else
                        page.highlighted = -1
                }

                // Escape closes the open list (and only then takes the key);
                // the arrows walk it, Enter picks the suggestion pointed at.
                Keys.onEscapePressed: event => {
                    event.accepted = suggestionBox.open
                    if (suggestionBox.open)
                        page.dismissSuggestions()
                }
                Keys.onDownPressed: event => {
                    if (!suggestionBox.open) {
                        page.openSuggestions()
                        holder.requestSuggestions(text)
                    } else if (page.highlighted < suggestionList.count - 1) {
                        page.highlighted += 1
                    }
                }
                Keys.onUpPressed: event => {
                    event.accepted = suggestionBox.open
                    if (suggestionBox.open && page.highlighted >= 0)
                        page.highlighted -= 1
                }
                Keys.onReturnPressed: event => pickOrSubmit(event)
                Keys.onEnterPressed: event => pickOrSubmit(event)
                function pickOrSubmit(event) {
                    if (suggestionBox.open && page.highlighted >= 0 && page.highlighted < suggestionList.count)
                        page.pickSuggestion(page.highlighted)
                    else
                        event.accepted = false
                }

                Timer {
                    id: pause
                    interval: local.suggestionPause
                    onTriggered: holder.requestSuggestions(searchField.text)
                }
                Component {
                    id: backButton
                    AdaptiveBackButton {}
                }
                Component {
                    id: clearButton
                    AdaptiveIconButton {
                        objectName: "clearButton"
                        icon.name: local.clear
                        // Reached by Tab, but a click leaves the focus in the
                        // field: keys typed next are the field's, and a space
                        // must not press the button again.
                        focusPolicy: Qt.TabFocus
                        onClicked: {
                            searchField.clear()
                            page.openSuggestions()
                            searchField.forceActiveFocus()
                            holder.requestSuggestions("")
                        }
                    }
                }
                Component.onCompleted: {
                    page.field = searchField
                    forceActiveFocus()
                }
                Component.onDestruction: {
                    if (page.field === searchField)
                        page.field = null
                }
            }
        }
    }
}
