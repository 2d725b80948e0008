import QtQuick

// The list row of one item of an ItemListModel (see SongRow), fed from the
// row's model object: for the lists that hand their rows on as one object
// (the shelves, the search, a chart).
SongRow {
    // The row's roles in its ItemListModel.
    required property var model

    title: model.title
    subtitle: model.subtitle
    rowThumbnail: model.rowThumbnail
    rowImageHeight: model.rowImageHeight
    rowImageRadius: model.rowImageRadius
    explicit: model.explicit
    browses: model.browses
    description: model.description
}
