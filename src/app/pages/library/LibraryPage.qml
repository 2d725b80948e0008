import QtQuick
import QtQuick.Controls
import Tunora.Views
import Tunora.L10n

// The library page, the Saved section's root: the favourites, downloads and
// history cards with their counts, then every saved page and own playlist
// in key order, in a grid of cards at most 200 wide. The title bar holds
// the import and create buttons. The grid's rows are keyed: a change of a
// box moves, adds or removes only the cards it touches, and the grid keeps
// its place.
FocusScope {
    id: page
    objectName: "libraryPage"
    property var extra
    // The page's own sizes, colours and texts, over the theme's scale.
    QtObject {
        id: local
        readonly property int titleSize: AppTheme.textHeading
        readonly property int actionIconSize: 25
        // The grid: columns at most this wide, this far apart, this far from
        // the page's edges; each card 0.8 times as wide as high.
        readonly property int maxCardWidth: 200
        readonly property int gap: AppTheme.spaceL
        readonly property int padding: AppTheme.spaceL
        readonly property real cardAspect: 0.8
        readonly property string importExport: "import_export"
        readonly property string add: "add"
    }

    LibraryCubit {
        id: holder
    }

    InternetGuard {
        anchors.fill: parent

        AdaptiveScaffold {
            anchors.fill: parent
            appBar: AdaptiveAppBar {
                automaticallyImplyLeading: false
                titleItem: Item {
                    implicitHeight: AppTheme.appBarHeight
                    Text {
                        objectName: "libraryTitle"
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.width - 2 * actions.width)
                        text: S.Saved
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: AppTheme.fontFamily
                        font.pixelSize: local.titleSize
                        font.weight: Font.Bold
                        color: AppTheme.surfaceText
                    }
                    Row {
                        id: actions
                        anchors.right: parent.right
                        anchors.rightMargin: AppTheme.spacing
                        anchors.verticalCenter: parent.verticalCenter
                        AdaptiveIconButton {
                            objectName: "libraryImport"
                            icon.name: local.importExport
                            Accessible.name: S.Import_Playlist
                            contentItem: AdaptiveIcon {
                                name: local.importExport
                                size: local.actionIconSize
                            }
                            onClicked: Modals.showImportplaylistModal()
                        }
                        AdaptiveIconButton {
                            objectName: "libraryCreate"
                            icon.name: local.add
                            Accessible.name: S.Create_Playlist
                            contentItem: AdaptiveIcon {
                                name: local.add
                                size: local.actionIconSize
                            }
                            onClicked: Modals.openCreatePlaylist(null)
                        }
                    }
                }
            }

            Item {
                anchors.fill: parent

                AdaptiveProgressRing {
                    objectName: "libraryLoading"
                    anchors.centerIn: parent
                    visible: holder.state === PageCubit.Loading
                }
                Text {
                    objectName: "libraryError"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 2 * local.padding)
                    visible: holder.state === PageCubit.Error
                    text: holder.errorText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: AppTheme.backgroundText
                    font: AppTheme.bodyLarge
                }

                GridView {
                    id: grid
                    objectName: "libraryGrid"
                    // Each cell holds a card and the gap after it; the grid
                    // reaches one gap past the last column's card.
                    readonly property int columns: Math.max(1, Math.ceil(width / (local.maxCardWidth
                                                                                  + local.gap)))
                    anchors.fill: parent
                    anchors.leftMargin: local.padding
                    anchors.rightMargin: local.padding - local.gap
                    topMargin: local.padding
                    // The last row scrolls clear of the mini player.
                    bottomMargin: local.padding + AppTheme.miniPlayerInset
                    visible: holder.state === PageCubit.Success
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    activeFocusOnTab: false
                    focus: true
                    // Whole pixels, the rows' places too (pixelAligned): the
                    // software scene graph copies a picture at a whole pixel
                    // as it is and resamples one at a fraction, each frame.
                    cellWidth: Math.floor(width / columns)
                    cellHeight: Math.round((cellWidth - local.gap) / local.cardAspect) + local.gap
                    pixelAligned: true
                    ScrollBar.vertical: ScrollBar {}
                    model: holder.cards
                    delegate: Item {
                        id: cell
                        required property int index
                        required property string cardKey
                        required property string kind
                        required property string title
                        required property string ownSubtitle
                        required property int count
                        required property string image
                        required property string cover
                        required property var mosaic
                        width: grid.cellWidth
                        height: grid.cellHeight
                        LibraryCard {
                            objectName: "libraryCard"
                            // Anchored, so that the gap stays between the
                            // cards when the grid runs right to left.
                            anchors.left: parent.left
                            anchors.top: parent.top
                            width: parent.width - local.gap
                            height: parent.height - local.gap
                            index: cell.index
                            cardKey: cell.cardKey
                            kind: cell.kind
                            title: cell.title
                            ownSubtitle: cell.ownSubtitle
                            count: cell.count
                            image: cell.image
                            cover: cell.cover
                            mosaic: cell.mosaic
                            cubit: holder
                        }
                    }
                }
            }
        }
    }
}
