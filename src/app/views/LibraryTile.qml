import QtQuick

// The row of one song of a saved list (the favourites): the song tile's
// image, title, subtitle, chevron and description rules, over a
// StoredSongListModel whose tap plays the whole list from this row (a new
// list of copies: the store's list never reaches the player). A long press
// or right click opens the song window for a song with a "videoId". As a
// list's delegate it takes the row's roles as its own values.
SongRow {
    objectName: "libraryTile"
    required title
    required subtitle
    required rowThumbnail
    required rowImageHeight
    required rowImageRadius
    required explicit
    required browses
    required description
}
