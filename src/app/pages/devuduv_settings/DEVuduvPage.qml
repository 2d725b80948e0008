import QtQuick
import QtQuick.Controls
import Tunora.Views
import Tunora.L10n

// The music-service settings page: the country and language sent with
// every request, lyrics translation, automatic follow-up songs, streaming
// and download quality, and personalised content. Switching personalised
// content shows the loading dialog until a new visitor id was fetched; the
// page closes that very dialog (never the top route, which a barrier tap
// may already have changed), also when the reset failed.
FocusScope {
    id: page
    objectName: "devuduvPage"
    property var extra

    // The loading dialog of the switch, while it shows.
    property var loading: null

    DEVuduvCubit { id: holder }

    function switchPersonalisedContent(value) {
        if (holder.resetting)
            return
        loading = loadingDialog.createObject(page)
        loading.open()
        holder.setPersonalisedContent(value)
    }

    Connections {
        target: holder
        function onPersonalisedContentDone() {
            if (page.loading) {
                page.loading.close()
                page.loading = null
            }
        }
    }

    Component {
        id: loadingDialog
        CenterLoadingDialog {
            objectName: "devuduvLoading"
            onClosed: destroy()
        }
    }

    AdaptiveScaffold {
        anchors.fill: parent
        appBar: AdaptiveAppBar { title: S.DEVuduv }

        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: rows.height
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: rows
                width: Math.min(scroller.width, SettingTheme.contentMaxWidth)
                x: (scroller.width - width) / 2

                GroupTitle { width: parent.width; text: "General" }
                SettingTile {
                    width: parent.width
                    title: S.Country
                    icon: AdaptiveIcons.location_on
                    first: true
                    trailing: Component {
                        AdaptiveDropdown {
                            objectName: "devuduvCountry"
                            model: holder.locations
                            value: holder.location
                            onChosen: index => holder.setLocation(index)
                        }
                    }
                    onTapped: if (trailingItem) trailingItem.activate()
                }
                SettingTile {
                    width: parent.width
                    title: S.Language
                    icon: AdaptiveIcons.language
                    trailing: Component {
                        AdaptiveDropdown {
                            objectName: "devuduvLanguage"
                            model: holder.languages
                            value: holder.language
                            onChosen: index => holder.setLanguage(index)
                        }
                    }
                    onTapped: if (trailingItem) trailingItem.activate()
                }
                SettingSwitchTile {
                    objectName: "devuduvTranslate"
                    width: parent.width
                    title: S.Translate_Lyrics
                    icon: AdaptiveIcons.translate
                    value: holder.translateLyrics
                    onChangeRequested: value => holder.setTranslateLyrics(value)
                }
                SettingSwitchTile {
                    objectName: "devuduvAutofetch"
                    width: parent.width
                    title: S.Autofetch_Songs
                    icon: AdaptiveIcons.autorenew
                    last: true
                    value: holder.autofetchSongs
                    onChangeRequested: value => holder.setAutofetchSongs(value)
                }
                GroupTitle { width: parent.width; text: "Playback & download" }
                SettingTile {
                    width: parent.width
                    title: S.Streaming_Quality
                    icon: AdaptiveIcons.speaker_group
                    first: true
                    trailing: Component {
                        AdaptiveDropdown {
                            objectName: "devuduvStreaming"
                            model: holder.audioQualities
                            value: holder.streamingQuality
                            onChosen: index => holder.setStreamingQuality(index)
                        }
                    }
                    onTapped: if (trailingItem) trailingItem.activate()
                }
                SettingTile {
                    width: parent.width
                    title: S.DOwnload_Quality
                    icon: AdaptiveIcons.cloud_download
                    last: true
                    trailing: Component {
                        AdaptiveDropdown {
                            objectName: "devuduvDownload"
                            model: holder.audioQualities
                            value: holder.downloadQuality
                            onChosen: index => holder.setDownloadQuality(index)
                        }
                    }
                    onTapped: if (trailingItem) trailingItem.activate()
                }
                GroupTitle { width: parent.width; text: "Privacy" }
                SettingSwitchTile {
                    objectName: "devuduvPersonalised"
                    width: parent.width
                    title: S.Personalised_Content
                    icon: AdaptiveIcons.recommend
                    first: true
                    enabled: !holder.resetting
                    value: holder.personalisedContent
                    onChangeRequested: value => page.switchPersonalisedContent(value)
                }
                // The room under the last row; a Column lays out no item of
                // zero width.
                Item {
                    readonly property int laidOutWidth: 1
                    width: laidOutWidth
                    height: AppTheme.miniPlayerInset
                }
            }
        }
    }
}
