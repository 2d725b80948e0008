import QtQuick
import Tunora.Views

// The vertical scroll view of a result page's shelves. fetchNext() fires on
// every scroll change that lands exactly on the end (no margin); the page's
// holder decides whether a next page is due. While loadingMore is set a
// ring shows under the last shelf.
ListView {
    id: page
    property var sectionModel
    property bool loadingMore: false
    signal fetchNext()

    model: sectionModel
    boundsBehavior: Flickable.StopAtBounds
    // The last shelf scrolls clear of the mini player.
    bottomMargin: AppTheme.miniPlayerInset
    delegate: SectionItem {
        sectionModel: page.sectionModel
    }
    footer: Item {
        width: page.width
        height: page.loadingMore ? 64 : 0
        AdaptiveProgressRing {
            anchors.centerIn: parent
            visible: page.loadingMore
        }
    }
    onContentYChanged: {
        if (ViewRules.atScrollEnd(contentY - originY, Math.max(0, contentHeight + topMargin + bottomMargin - height)))
            fetchNext()
    }
}
