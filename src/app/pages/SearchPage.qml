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
    property string title
    property var extra

    readonly property bool narrow: width <= SearchTheme.narrowWidth
    readonly property bool hasQueryText: holder.queryText.length > 0
    // The field of the bar, once built (none on a page with a query text).
    property var field: null

    // Submits a query from the field or a text suggestion: a blank text does
    // nothing; otherwise the field lets go of the focus and the text goes
    // to the search as typed.
    function submitQuery(text) {
        if (!holder.isSubmittable(text))
            return
        if (field) {
            // No suggestions after the submit: the list stays closed.
            field.cancelSuggestions()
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

                Text {
                    objectName: "searchError"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 2 * AppTheme.spacing)
                    visible: holder.state === SearchCubit.Error
                    text: holder.errorText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: AppTheme.backgroundText
                    font: AppTheme.bodyLarge
                }

                Flickable {
                    id: results
                    objectName: "searchResults"
                    anchors.fill: parent
                    visible: holder.state === SearchCubit.Success
                    contentWidth: width
                    contentHeight: resultColumn.height + 2 * SearchTheme.contentPadding
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    ScrollBar.vertical: ScrollBar {}
                    // Pages only when the very end is reached, not near it.
                    onContentYChanged: {
                        if (ViewRules.atScrollEnd(contentY - originY, contentHeight - height))
                            holder.loadNext()
                    }

                    Column {
                        id: resultColumn
                        x: (results.width - width) / 2
                        y: SearchTheme.contentPadding
                        width: Math.min(results.width - 2 * SearchTheme.contentPadding, SearchTheme.contentMaxWidth)
                        spacing: AppTheme.spacing

                        Repeater {
                            model: holder.sections
                            delegate: Adaptivecard {
                                id: card
                                required property int index
                                required property var model
                                width: resultColumn.width
                                visible: model.shown
                                radius: SearchTheme.sectionRadius
                                padding: 0
                                SearchSection {
                                    width: card.width - 2 * AppTheme.cardMargin
                                    index: card.index
                                    model: card.model
                                    cubit: holder
                                    isMore: holder.isMore
                                    topPadding: AppTheme.spacing / 2
                                    bottomPadding: AppTheme.spacing / 2
                                }
                            }
                        }
                        AdaptiveProgressRing {
                            objectName: "loadingMore"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: holder.loadingMore
                        }
                    }
                }
            }
        }

        // The suggestions, under the field while it has the focus.
        Rectangle {
            id: suggestionBox
            objectName: "suggestions"
            readonly property bool open: page.field !== null && page.field.activeFocus
                                         && suggestionList.count > 0
            visible: open
            // Re-read whenever the bar's layout may have moved the field.
            x: page.field ? fieldX(page.width, bar.canGoBack, page.field.width) : 0
            function fieldX() { return page.field.mapToItem(guard, 0, 0).x }
            y: AppTheme.appBarHeight
            width: page.field ? page.field.width : 0
            height: Math.min(suggestionList.contentHeight, SearchTheme.suggestionsMaxHeight)
            radius: AppTheme.cardRadius
            color: AppTheme.cardColor
            border.color: AppTheme.dividerColor
            clip: true

            ListView {
                id: suggestionList
                anchors.fill: parent
                model: holder.suggestions
                boundsBehavior: Flickable.StopAtBounds
                delegate: Loader {
                    id: row
                    required property int index
                    required property var model
                    width: suggestionList.width
                    sourceComponent: model.isText ? textSuggestion : itemSuggestion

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
            name: SearchTheme.history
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
                width: Math.min(parent.width - AppTheme.spacing, SearchTheme.fieldMaxWidth)
                implicitHeight: AppTheme.appBarHeight - AppTheme.spacing
                placeholderText: S.Search_Tunora
                fillColor: SearchTheme.fieldFill
                radius: SearchTheme.fieldRadius
                inputMethodHints: Qt.ImhNoPredictiveText
                prefix: page.narrow ? backButton : null
                suffix: clearButton
                function cancelSuggestions() { pause.stop() }
                onAccepted: page.submitQuery(text)
                onTextEdited: pause.restart()
                onActiveFocusChanged: {
                    if (activeFocus)
                        holder.requestSuggestions(text)
                }

                Timer {
                    id: pause
                    interval: SearchTheme.suggestionPause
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
                        icon.name: SearchTheme.clear
                        onClicked: {
                            searchField.clear()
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
