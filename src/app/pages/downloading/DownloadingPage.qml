import QtQuick
import QtQuick.Controls
import Tunora.State
import Tunora.Views
import Tunora.L10n

// The downloading page: the running downloads under "In Progress", each with
// a bar that follows its transfer, then the waiting songs under "Queued (n)"
// with empty bars; a line says so when nothing runs or waits.
FocusScope {
    id: page
    objectName: "downloadingPage"
    property var extra
    // The page's own sizes, over the theme's scale.
    QtObject {
        id: local
        readonly property int contentMaxWidth: 1000
        readonly property int pictureWidth: 50
        readonly property int pictureRadius: AppTheme.radiusXs
        readonly property int sectionInset: AppTheme.spaceXl
        readonly property int sectionBottom: AppTheme.spaceS
        readonly property int barGap: AppTheme.spaceS
    }

    DownloadingCubit { id: holder }

    component SectionTitle: Text {
        x: local.sectionInset
        width: parent.width - 2 * local.sectionInset
        topPadding: local.sectionInset
        bottomPadding: local.sectionBottom
        textFormat: Text.PlainText
        font.family: AppTheme.bodyMedium.family
        font.pixelSize: AppTheme.bodyMedium.pixelSize
        font.weight: 700
        color: AppTheme.primary
        elide: Text.ElideRight
    }

    component SongRow: Item {
        id: songRow
        required property string title
        required property string thumbnail
        required property real imageHeight
        required property real progress
        required property bool indeterminate
        required property string description
        width: parent ? parent.width : 0
        implicitHeight: Math.max(picture.height, texts.implicitHeight) + 2 * AppTheme.tilePaddingY

        SongThumbnail {
            id: picture
            x: AppTheme.tilePaddingX
            anchors.verticalCenter: parent.verticalCenter
            width: local.pictureWidth
            height: songRow.imageHeight
            url: songRow.thumbnail
            radius: local.pictureRadius
        }
        Column {
            id: texts
            anchors.left: picture.right
            anchors.leftMargin: AppTheme.tileGap
            anchors.right: parent.right
            anchors.rightMargin: AppTheme.tilePaddingX
            anchors.verticalCenter: parent.verticalCenter
            spacing: local.barGap
            Text {
                width: parent.width
                text: songRow.title
                textFormat: Text.PlainText
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.tileTitleSize
                color: AppTheme.bodyColor
                elide: Text.ElideRight
            }
            DownloadBar {
                objectName: "downloadingBar"
                width: parent.width
                value: songRow.progress
                indeterminate: songRow.indeterminate
            }
            Text {
                width: parent.width
                visible: songRow.description.length > 0
                text: songRow.description
                textFormat: Text.PlainText
                maximumLineCount: 3
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                font.family: AppTheme.fontFamily
                font.pixelSize: AppTheme.tileSubtitleSize
                color: DarkMode.subtitleColor
            }
        }
    }

    AdaptiveScaffold {
        anchors.fill: parent
        appBar: AdaptiveAppBar {
            titleItem: Item {
                implicitHeight: AppTheme.appBarHeight
                Text {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width)
                    text: S.Downloading
                    textFormat: Text.PlainText
                    font: AppTheme.titleLarge
                    color: AppTheme.surfaceText
                    elide: Text.ElideRight
                }
            }
        }

        Item {
            anchors.fill: parent

            AdaptiveProgressRing {
                anchors.centerIn: parent
                visible: holder.state === PageCubit.Loading
            }
            Text {
                objectName: "downloadingError"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 2 * AppTheme.spacing)
                visible: holder.state === PageCubit.Error
                text: holder.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                color: AppTheme.backgroundText
                font: AppTheme.bodyLarge
            }

            // The waiting songs are the list's rows, made only while they
            // are in view (thousands can wait); the running ones, at most
            // three, stand in its header.
            ListView {
                id: list
                objectName: "downloadingList"
                anchors.fill: parent
                visible: holder.state === PageCubit.Success
                model: holder.queued
                clip: true
                // Always scrolls, also when its content is short.
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.DragAndOvershootBounds
                bottomMargin: AppTheme.miniPlayerInset
                ScrollBar.vertical: ScrollBar {}

                header: Column {
                    x: (list.width - width) / 2
                    width: Math.min(list.width, local.contentMaxWidth)

                    SectionTitle {
                        objectName: "inProgressTitle"
                        visible: holder.running.count > 0
                        text: S.In_Progress
                    }
                    Repeater {
                        model: holder.running
                        delegate: SongRow { objectName: "runningRow" }
                    }
                    SectionTitle {
                        objectName: "queuedTitle"
                        visible: holder.queued.count > 0
                        text: (S.localeName, S.QueuedCount(holder.queued.count))
                    }
                }
                delegate: SongRow {
                    objectName: "queuedRow"
                    x: (list.width - width) / 2
                    width: Math.min(list.width, local.contentMaxWidth)
                }
            }

            EmptyState {
                objectName: "downloadingEmpty"
                anchors.centerIn: parent
                width: parent.width - 2 * AppTheme.spacing
                icon: AdaptiveIcons.download
                text: (S.localeName, S.nSongs(0))
                visible: holder.state === PageCubit.Success && holder.running.count === 0
                         && holder.queued.count === 0
            }
        }
    }
}
