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
    property string title
    property var extra

    LibraryCubit {
        id: holder
    }
    // The holder goes with the page; nothing reaches it afterwards.
    Component.onDestruction: holder.close()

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
                        font.pixelSize: LibraryTheme.titleSize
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
                            icon.name: LibraryTheme.importExport
                            Accessible.name: S.Import_Playlist
                            contentItem: AdaptiveIcon {
                                name: LibraryTheme.importExport
                                size: LibraryTheme.actionIconSize
                            }
                            onClicked: Modals.showImportplaylistModal()
                        }
                        AdaptiveIconButton {
                            objectName: "libraryCreate"
                            icon.name: LibraryTheme.add
                            Accessible.name: S.Create_Playlist
                            contentItem: AdaptiveIcon {
                                name: LibraryTheme.add
                                size: LibraryTheme.actionIconSize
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
                    width: Math.min(implicitWidth, parent.width - 2 * LibraryTheme.padding)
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
                    readonly property int columns: Math.max(1, Math.ceil(width / (LibraryTheme.maxCardWidth
                                                                                  + LibraryTheme.gap)))
                    anchors.fill: parent
                    anchors.leftMargin: LibraryTheme.padding
                    anchors.rightMargin: LibraryTheme.padding - LibraryTheme.gap
                    topMargin: LibraryTheme.padding
                    // The last row scrolls clear of the mini player.
                    bottomMargin: LibraryTheme.padding + AppTheme.miniPlayerInset
                    visible: holder.state === PageCubit.Success
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    activeFocusOnTab: false
                    focus: true
                    // Whole pixels, the rows' places too (pixelAligned): the
                    // software scene graph copies a picture at a whole pixel
                    // as it is and resamples one at a fraction, each frame.
                    cellWidth: Math.floor(width / columns)
                    cellHeight: Math.round((cellWidth - LibraryTheme.gap) / LibraryTheme.cardAspect) + LibraryTheme.gap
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
                            width: parent.width - LibraryTheme.gap
                            height: parent.height - LibraryTheme.gap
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
