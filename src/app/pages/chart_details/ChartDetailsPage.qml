import QtQuick
import QtQuick.Controls
import Tunora.Views

// One chart's entries as song rows, in chart order: a tap finds the song on
// the music service and plays the first found. The chart is loaded once,
// when the page is made; a failure shows its text and a Retry, a chart
// without entries "No data found".
FocusScope {
    id: page
    objectName: "chartDetailsPage"
    property var extra

    ChartDetailsCubit {
        id: holder
        extra: page.extra
    }

    AdaptiveScaffold {
        anchors.fill: parent
        appBar: AdaptiveAppBar {
            objectName: "chartBar"
            title: holder.title
        }

        Item {
            anchors.fill: parent

            AdaptiveProgressRing {
                objectName: "chartLoading"
                anchors.centerIn: parent
                visible: holder.state === PageCubit.Loading
            }
            PageFailure {
                anchors.centerIn: parent
                width: parent.width - 2 * AppTheme.spacing
                visible: holder.state === PageCubit.Error
                text: holder.failureText
                textName: "chartMessage"
                retryName: "chartRetry"
                onRetry: holder.retry()
            }
            Text {
                objectName: "chartMessage"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 2 * AppTheme.spacing)
                visible: holder.empty
                text: "No data found"
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: AppTheme.backgroundText
                font: AppTheme.bodyLarge
            }
            ListView {
                id: rows
                objectName: "chartRows"
                anchors.fill: parent
                visible: holder.state === PageCubit.Success && !holder.empty
                model: holder.rows
                boundsBehavior: Flickable.StopAtBounds
                // The last row scrolls clear of the mini player.
                bottomMargin: AppTheme.miniPlayerInset
                clip: true
                ScrollBar.vertical: ScrollBar {}
                delegate: SongTile {
                    objectName: "chartRow"
                    width: rows.width
                    listModel: holder.rows
                }
            }
        }
    }
}
