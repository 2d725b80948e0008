import QtQuick
import Tunora.Views

// The shelves behind one chip of the home feed, titled by the chip and paged
// at the very end of the scroll. A failure shows with a Retry; the offline
// guard loads them again when the connection comes back.
FocusScope {
    id: page
    objectName: "chipPage"
    property var extra

    ChipCubit {
        id: holder
        extra: page.extra
    }

    InternetGuard {
        anchors.fill: parent
        onRestored: holder.load()

        AdaptiveScaffold {
            anchors.fill: parent
            appBar: AdaptiveAppBar {
                objectName: "chipBar"
                title: holder.title
            }

            Item {
                anchors.fill: parent

                AdaptiveProgressRing {
                    objectName: "chipLoading"
                    anchors.centerIn: parent
                    visible: holder.state === SectionsCubit.Loading
                }
                PageFailure {
                    anchors.centerIn: parent
                    width: parent.width - 2 * AppTheme.spacing
                    visible: holder.state === SectionsCubit.Error
                    text: holder.errorText
                    textName: "chipError"
                    retryName: "chipRetry"
                    onRetry: holder.load()
                }
                SectionPageView {
                    objectName: "chipFeed"
                    // Scrolled shelves stay under the app bar.
                    clip: true
                    anchors.fill: parent
                    visible: holder.state === SectionsCubit.Success
                    sectionModel: holder.sections
                    loadingMore: holder.loadingMore
                    onFetchNext: holder.loadNext()
                    onContentFits: holder.contentFits()
                }
            }
        }
    }
}
