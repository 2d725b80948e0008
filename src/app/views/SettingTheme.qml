pragma Singleton
import QtQuick

// The tokens of the settings rows (GroupTitle, SettingTile,
// SettingSwitchTile) and of the settings pages' lists, over the theme's.
QtObject {
    // The rows of a group form one block: its outer corners round, the
    // corners where two rows meet nearly square.
    readonly property int outerRadius: 20
    readonly property int innerRadius: 4
    // The row's fill: the scheme's surface-container colour.
    readonly property color rowFill: AppTheme.cardColor
    readonly property int rowPaddingX: 16
    readonly property int rowPaddingY: 4
    readonly property int rowMinHeight: 56
    readonly property int rowGap: 16
    // Below a plain row and below a switch row.
    readonly property int tileSpacing: 2
    readonly property int switchTileSpacing: 1
    readonly property int titleSize: 16
    readonly property int titleWeight: 500

    // The box round a row's icon: the on-surface colour at 10 %.
    readonly property int iconInset: 8
    readonly property int iconRadius: 12
    readonly property int iconSize: 24
    readonly property color iconFill: Qt.rgba(AppTheme.surfaceText.r, AppTheme.surfaceText.g, AppTheme.surfaceText.b, 0.1)

    // The group heading, inset from the list's edges.
    readonly property int groupTitleInset: 20
    readonly property int groupTitleBottom: 8
    readonly property int groupTitleWeight: 700

    // The settings pages' lists: centred, at most this wide.
    readonly property int contentMaxWidth: 1000
    readonly property int listBottomSpace: 100
    readonly property int appBarTitleSize: 20
    readonly property int appBarTitleWeight: 700
}
