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
    property string title
    property var extra

    BrowseCubit {
        id: cubit
        extra: page.extra
    }
    // Nothing the holder started publishes once the page has gone.
    StackView.onRemoved: cubit.close()
    Component.onDestruction: cubit.close()

    InternetGuard {
        id: guard
        anchors.fill: parent
        onRestored: cubit.reload()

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
                    visible: cubit.state === PageCubit.Loading
                }

                PageFailure {
                    anchors.centerIn: parent
                    width: parent.width - 2 * AppTheme.spacing
                    visible: cubit.state === PageCubit.Error
                    text: cubit.errorText
                    textName: "browseError"
                    retryName: "browseRetry"
                    onRetry: cubit.load()
                }

                SectionPageView {
                    id: shelves
                    objectName: "browseContent"
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width - 2 * BrowseTheme.contentPadding, BrowseTheme.contentMaxWidth)
                    visible: cubit.state === PageCubit.Success
                    focus: true
                    clip: true
                    sectionModel: cubit.sections
                    loadingMore: cubit.loadingMore
                    onFetchNext: cubit.loadNext()
                    onContentFits: cubit.contentFits()
                    header: Item {
                        width: shelves.width
                        height: cubit.hasHeaderCard ? headerCard.height + BrowseTheme.contentPadding : 0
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
                            visible: cubit.hasHeaderCard
                            width: parent.width
                            holder: cubit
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
                text: cubit.state === PageCubit.Success ? cubit.title : ""
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                color: AppTheme.surfaceText
                font.family: AppTheme.fontFamily
                font.pixelSize: BrowseTheme.titleSize
                font.weight: Font.Bold
            }
        }
    }
}
