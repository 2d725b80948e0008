import QtQuick
import Tunora.Views

// The shelves behind one chip of the home feed, titled by the chip and paged
// at the very end of the scroll. The offline guard loads them again when the
// connection comes back.
FocusScope {
    id: page
    objectName: "chipPage"
    property string title
    property var extra

    ChipCubit {
        id: holder
        extra: page.extra
    }
    Component.onCompleted: holder.load()
    Component.onDestruction: holder.close()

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
                Text {
                    objectName: "chipError"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 2 * AppTheme.spacing)
                    visible: holder.state === SectionsCubit.Error
                    text: holder.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: AppTheme.backgroundText
                    font: AppTheme.bodyLarge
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
