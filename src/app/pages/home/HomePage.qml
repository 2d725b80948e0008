import QtQuick
import Tunora.Views

// The Home tab's page: the feed's chips and shelves ("Browse Charts" first),
// paged at the very end of the scroll and refreshed by a pull. The failure
// view takes the pull too and offers Retry; the offline guard loads the
// feed again when the connection comes back. The first time the page is
// built in an installation it asks for support in a dialog.
FocusScope {
    id: page
    objectName: "homePage"
    property var extra
    // The page's own sizes, colours and texts, over the theme's scale.
    QtObject {
        id: local
        readonly property int titleSize: AppTheme.textHeading
        // Above the first shelf and under the last.
        readonly property int feedInset: AppTheme.spaceS
        // Under the last shelf while the feed continues: room to scroll to the end.
        readonly property int continuationSpace: 50
        readonly property string appTitle: "Tunora Music"
    }

    HomeCubit {
        id: holder
        onSupportDialogWanted: supportDialog.createObject(page)
    }
    Component.onCompleted: holder.checkFirstLaunchLater()

    InternetGuard {
        anchors.fill: parent
        onRestored: holder.load()

        AdaptiveScaffold {
            anchors.fill: parent
            appBar: AdaptiveAppBar {
                automaticallyImplyLeading: false
                titleItem: Text {
                    objectName: "homeTitle"
                    text: local.appTitle
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    color: AppTheme.surfaceText
                    font.family: AppTheme.fontFamily
                    font.pixelSize: local.titleSize
                    font.bold: true
                }
            }

            Item {
                anchors.fill: parent

                AdaptiveProgressRing {
                    objectName: "homeLoading"
                    anchors.centerIn: parent
                    visible: holder.state === SectionsCubit.Loading
                }

                PullToRefresh {
                    id: pull
                    anchors.fill: parent
                    visible: holder.state !== SectionsCubit.Loading
                    flickable: holder.state === SectionsCubit.Error ? failure : feed
                    refreshing: holder.refreshing
                    onRefresh: holder.reload()

                    // The failure, in a view of its own so that it can be pulled.
                    Flickable {
                        id: failure
                        objectName: "homeErrorView"
                        anchors.fill: parent
                        visible: holder.state === SectionsCubit.Error
                        flickableDirection: Flickable.VerticalFlick
                        contentWidth: width
                        contentHeight: Math.max(height, failureColumn.height)
                        PageFailure {
                            id: failureColumn
                            anchors.centerIn: parent
                            width: parent.width - 2 * AppTheme.spacing
                            text: holder.errorText
                            textName: "homeError"
                            retryName: "homeRetry"
                            onRetry: holder.load()
                        }
                    }

                    SectionPageView {
                        id: feed
                        objectName: "homeFeed"
                        // Scrolled shelves stay under the app bar.
                        clip: true
                        anchors.fill: parent
                        visible: holder.state === SectionsCubit.Success
                        bottomMargin: AppTheme.miniPlayerInset + local.feedInset
                        sectionModel: holder.sections
                        // No current shelf: a list view hands the focus to
                        // its current item whenever it makes one, which took
                        // it from a chip the keyboard had just reached.
                        currentIndex: -1
                        loadingMore: holder.loadingMore
                        onFetchNext: holder.loadNext()
                        onContentFits: holder.contentFits()
                        // The inset above the chips is the header's own: the
                        // section view's end-of-scroll test counts no top margin.
                        header: Item {
                            width: feed.width
                            height: chips.height + local.feedInset
                            HomeChips {
                                id: chips
                                y: local.feedInset
                                width: parent.width
                                chips: holder.chips
                                onChipTapped: chip => holder.openChip(chip)
                            }
                        }
                        // Under the last shelf: the ring while the next page
                        // loads, else room to reach the end while the feed
                        // continues, else nothing.
                        footer: Item {
                            width: feed.width
                            height: holder.loadingMore ? ring.height + 2 * local.feedInset
                                                       : holder.hasContinuation ? local.continuationSpace : 0
                            AdaptiveProgressRing {
                                id: ring
                                objectName: "homeLoadingMore"
                                anchors.centerIn: parent
                                visible: holder.loadingMore
                            }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: supportDialog
        SupportDialog {
            onSupportRequested: holder.openSupportPage()
            onClosed: destroy()
            Component.onCompleted: open()
        }
    }
}
