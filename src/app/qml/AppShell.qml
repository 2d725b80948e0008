import QtQuick
import Tunora.State
import QtQuick.Controls
import QtQuick.Layouts
import Tunora.L10n
import Tunora.Views

// The frame around the four branches: a navigation rail from 450 pixels
// wide, a navigation bar below; the current branch's pages; the mini
// player's place over the bottom centre of the pages.
Item {
    id: shell
    readonly property bool wide: width >= AppTheme.railBreakpoint
    readonly property int barHeight: wide ? 0 : AppTheme.navigationBarHeight

    // Once per run, when the shell is first shown.
    Component.onCompleted: UpdateCheck.autoCheck()

    readonly property var destinations: [
        { label: S.Home, icon: AdaptiveIcons.home },
        { label: S.Search_Tunora, icon: AdaptiveIcons.search },
        { label: S.Saved, icon: AdaptiveIcons.library_music },
        { label: S.Settings, icon: AdaptiveIcons.settings },
    ]

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true

            RowLayout {
                anchors.fill: parent
                spacing: 0

                // Navigation rail: labels beside the icons, destinations
                // grouped at the vertical centre.
                Item {
                    visible: shell.wide
                    Layout.fillHeight: true
                    Layout.preferredWidth: visible ? 220 : 0
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        spacing: 12
                        Repeater {
                            model: shell.destinations
                            delegate: AbstractButton {
                                id: railItem
                                required property var modelData
                                required property int index
                                objectName: "rail" + index
                                readonly property bool selected: Router.currentBranch === index
                                width: 196
                                height: 48
                                Accessible.name: modelData.label
                                onClicked: Router.goBranch(index)
                                FocusRing { controlRadius: railItem.height / 2 }
                                background: Rectangle {
                                    radius: height / 2
                                    color: railItem.selected ? AppTheme.railIndicator : "transparent"
                                    width: 56
                                    height: 32
                                    // Anchored, so that it mirrors with the row.
                                    anchors.left: parent.left
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                contentItem: Row {
                                    spacing: 20
                                    leftPadding: 16
                                    rightPadding: 16
                                    AdaptiveIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: railItem.modelData.icon
                                        color: railItem.selected ? AppTheme.railIconSelected : AppTheme.railIcon
                                    }
                                    Text {
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: railItem.modelData.label
                                        font.family: AppTheme.fontFamily
                                        font.pixelSize: AppTheme.railLabelSize
                                        font.weight: railItem.selected && AppTheme.dark ? Font.Bold : Font.Normal
                                        color: AppTheme.dark ? AppTheme.backgroundText
                                                             : (railItem.selected ? AppTheme.railLabelSelected : AppTheme.railLabel)
                                        opacity: railItem.selected || !AppTheme.dark ? 1 : 0.6
                                    }
                                }
                            }
                        }
                    }
                }

                MyPageView {
                    objectName: "pageView"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    currentIndex: Router.currentBranch
                }
            }

            // The mini player's place: over the bottom centre of the pages,
            // the rail's strip included; it takes no space while empty.
            Item {
                id: miniPlayerSlot
                objectName: "miniPlayerSlot"
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width
                height: miniPlayer.height

                MiniPlayer {
                    id: miniPlayer
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(AppTheme.miniPlayerMaxWidth, parent.width)
                }
                Binding {
                    target: AppTheme
                    property: "miniPlayerInset"
                    value: miniPlayer.height
                }
            }
        }

        // Navigation bar on narrow windows.
        Rectangle {
            visible: !shell.wide
            Layout.fillWidth: true
            Layout.preferredHeight: shell.barHeight
            color: AppTheme.dark ? "transparent" : AppTheme.surfaceContainerLow
            RowLayout {
                anchors.fill: parent
                spacing: 0
                Repeater {
                    model: shell.destinations
                    delegate: AbstractButton {
                        id: barItem
                        required property var modelData
                        required property int index
                        objectName: "bar" + index
                        readonly property bool selected: Router.currentBranch === index
                        Layout.preferredWidth: shell.width / 4
                        Layout.fillHeight: true
                        Accessible.name: modelData.label
                        onClicked: Router.goBranch(index)
                        contentItem: Column {
                            spacing: 4
                            topPadding: 10
                            Rectangle {
                                id: barPill
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 56
                                height: 30
                                radius: 15
                                color: barItem.selected ? AppTheme.railIndicator : "transparent"
                                FocusRing {
                                    control: barItem
                                    target: barPill
                                    controlRadius: barPill.radius
                                }
                                AdaptiveIcon {
                                    anchors.centerIn: parent
                                    name: barItem.modelData.icon
                                    color: barItem.selected ? AppTheme.railIconSelected : AppTheme.railIcon
                                }
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: barItem.width - 4
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                text: barItem.modelData.label
                                font.family: AppTheme.fontFamily
                                font.pixelSize: 12
                                font.weight: barItem.selected ? Font.DemiBold : Font.Normal
                                color: AppTheme.surfaceText
                            }
                        }
                    }
                }
            }
        }
    }
}
