import QtQuick
import QtQuick.Controls
import Tunora.Views

// The browse page: one page of the music service by its endpoint (an
// artist, an album, a playlist, a profile, a shelf's "more" list). The bar
// names the page; under it the header card, when the page has a picture,
// and the page's shelves, the first (or only) one as a full list, every one
// on a "more" page. The end of the scroll loads the next part of the page.
// A page that fails shows its failure with a Retry. The page sits inside
// the offline guard, whose restore loads the page again over what it shows.
FocusScope {
    id: page
    objectName: "browsePage"
    property var extra
    // The page's own sizes, over the theme's scale.
    QtObject {
        id: local
        readonly property int contentMaxWidth: 1000
        readonly property int contentPadding: AppTheme.spaceS
        readonly property int titleSize: AppTheme.textHeading
    }

    BrowseCubit {
        id: holder
        extra: page.extra
    }
    // The holder for the views that take it as their own `holder`.
    property alias pageHolder: holder

    InternetGuard {
        id: guard
        anchors.fill: parent
        onRestored: holder.reload()

        AdaptiveScaffold {
            anchors.fill: parent
            appBar: AdaptiveAppBar {
                titleItem: barTitle
            }

            Item {
                id: body
                anchors.fill: parent

                AdaptiveProgressRing {
                    objectName: "browseLoading"
                    anchors.centerIn: parent
                    visible: holder.state === PageCubit.Loading
                }

                PageFailure {
                    anchors.centerIn: parent
                    width: parent.width - 2 * AppTheme.spacing
                    visible: holder.state === PageCubit.Error
                    text: holder.errorText
                    textName: "browseError"
                    retryName: "browseRetry"
                    onRetry: holder.load()
                }

                SectionPageView {
                    id: shelves
                    objectName: "browseContent"
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 2 * local.contentPadding, local.contentMaxWidth)
                    visible: holder.state === PageCubit.Success
                    focus: true
                    clip: true
                    sectionModel: holder.sections
                    loadingMore: holder.loadingMore
                    onFetchNext: holder.loadNext()
                    onContentFits: holder.contentFits()
                    header: Item {
                        width: shelves.width
                        height: holder.hasHeaderCard ? headerCard.height + local.contentPadding : 0
                        // A card that grows (a narrower window, an opened
                        // description) grows upwards in a list; seen from
                        // the top, the page stays at its top.
                        property real lastHeight: 0
                        onHeightChanged: {
                            if (shelves.contentY - shelves.originY <= Math.abs(height - lastHeight) + 1)
                                shelves.positionViewAtBeginning()
                            lastHeight = height
                        }
                        BrowseHeader {
                            id: headerCard
                            visible: holder.hasHeaderCard
                            width: parent.width
                            holder: page.pageHolder
                        }
                    }
                }
            }
        }
    }

    // The page's title, centred in the bar (clear of the back button on
    // the other side as well). The text's own width never reaches the bar's
    // row: the row would lay itself out again for every new width.
    Component {
        id: barTitle
        Item {
            implicitHeight: titleText.implicitHeight
            Text {
                id: titleText
                objectName: "browseTitle"
                anchors.fill: parent
                readonly property real clearance: AppTheme.iconButtonSize + AppTheme.spacing
                leftPadding: LayoutMirroring.enabled ? clearance : 0
                rightPadding: LayoutMirroring.enabled ? 0 : clearance
                text: holder.state === PageCubit.Success ? holder.title : ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                color: AppTheme.surfaceText
                font.family: AppTheme.fontFamily
                font.pixelSize: local.titleSize
                font.weight: Font.Bold
            }
        }
    }
}
