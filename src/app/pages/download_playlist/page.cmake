# The downloaded-playlist page: its holder, the page, its parts and theme.
tunora_add_page(
  SOURCES download_playlist_cubit.cpp
  QML DownloadPlaylistHeader.qml DownloadedSongTile.qml DownloadPlaylistPage.qml)
