import QtQuick

// A card: a rounded rectangle (radius 8 unless given) with an outer margin
// of 1 and the child inside 12 of padding (unless given); elevation lifts it
// with a soft shadow.
Item {
    id: card
    default property alias content: inner.data
    property real radius: AppTheme.cardRadius
    property real padding: AppTheme.cardPadding
    property real elevation: 1
    property color color: AppTheme.cardColor
    implicitWidth: inner.childrenRect.width + 2 * (padding + AppTheme.cardMargin)
    implicitHeight: inner.childrenRect.height + 2 * (padding + AppTheme.cardMargin)

    Rectangle {
        visible: card.elevation > 0
        anchors.fill: surface
        anchors.topMargin: card.elevation
        anchors.bottomMargin: -card.elevation
        radius: card.radius
        color: AppTheme.dividerColor
    }
    Rectangle {
        id: surface
        objectName: "cardSurface"
        anchors.fill: parent
        anchors.margins: AppTheme.cardMargin
        radius: card.radius
        color: card.color
        clip: true
        Item {
            id: inner
            anchors.fill: parent
            anchors.margins: card.padding
        }
    }
}
