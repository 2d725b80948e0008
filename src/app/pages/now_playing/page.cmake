# The now-playing page ("/player"): its holder, the page, its lyrics column
# and queue drawer, and their models.
tunora_add_page(
  SOURCES now_playing_cubit.cpp lyrics_box_cubit.cpp queue_list_model.cpp
  QML PlayerPage.qml ScrollingText.qml LyricsBox.qml SyncedLyrics.qml PlainLyrics.qml QueueList.qml QueueTile.qml)
