import QtQuick
import Tunora.Views

// The vertical scroll view of a result page's shelves, one list row per
// shelf or, for a shelf shown as a column, per header, item and footer, so
// only the rows in view are built (see SectionRowsModel). fetchNext() fires on
// every scroll change that lands exactly on the end (no margin); the page's
// holder decides whether a next page is due. Content shorter than the view
// can never be scrolled to its end: contentFits() fires instead whenever
// the shelves or the view change size, or a next page has settled, and the
// shelves fit. While
// loadingMore is set a ring shows under the last shelf.
ListView {
    id: page
    property var sectionModel
    property bool loadingMore: false
    signal fetchNext()
    signal contentFits()

    function tellIfContentFits() {
        if (count > 0 && contentHeight + topMargin + bottomMargin <= height)
            contentFits()
    }
    onCountChanged: Qt.callLater(tellIfContentFits)
    onContentHeightChanged: Qt.callLater(tellIfContentFits)
    onHeightChanged: Qt.callLater(tellIfContentFits)
    // A next page that left the rows' count and height as they were (its
    // items joined a row of cards) tells nothing by itself.
    onLoadingMoreChanged: if (!loadingMore) Qt.callLater(tellIfContentFits)

    model: SectionRowsModel {
        sections: page.sectionModel ?? null
    }
    boundsBehavior: Flickable.StopAtBounds
    // The last shelf scrolls clear of the mini player.
    bottomMargin: AppTheme.miniPlayerInset
    delegate: SectionItem {
        sectionModel: page.sectionModel
        view: page
    }
    footer: Item {
        width: page.width
        height: page.loadingMore ? 64 : 0
        AdaptiveProgressRing {
            anchors.centerIn: parent
            visible: page.loadingMore
        }
    }
    // The position and the extent both count from the top of the top
    // margin, where the view rests when scrolled to its start. Shelves
    // that fit have no end to scroll to: contentFits() asks for them.
    onContentYChanged: {
        const extent = contentHeight + topMargin + bottomMargin - height
        if (extent > 0 && ViewRules.atScrollEnd(contentY - originY + topMargin, extent))
            fetchNext()
    }
}
