import QtQuick

// The heading of a group of settings rows.
Text {
    id: heading
    topPadding: SettingTheme.groupTitleInset
    bottomPadding: SettingTheme.groupTitleBottom
    leftPadding: SettingTheme.groupTitleInset
    rightPadding: SettingTheme.groupTitleInset
    textFormat: Text.PlainText
    // Set, so that it mirrors right to left whatever the text's own
    // direction.
    horizontalAlignment: Text.AlignLeft
    elide: Text.ElideRight
    font.family: AppTheme.fontFamily
    font.pixelSize: AppTheme.bodyMedium.pixelSize
    font.letterSpacing: AppTheme.bodyMedium.letterSpacing
    font.weight: SettingTheme.groupTitleWeight
    color: AppTheme.surfaceText
    Accessible.role: Accessible.Heading
}
