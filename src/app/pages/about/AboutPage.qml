import QtQuick
import QtQuick.Controls
import Tunora.Views

// The About page: the program's picture, its name, the version it was built
// as and a link to its source repository, opened in the browser (a
// repository address the desktop cannot open does nothing).
FocusScope {
    id: page
    objectName: "aboutPage"
    property var extra
    // The page's own sizes, colours and texts, over the theme's scale.
    QtObject {
        id: local
        readonly property int inset: AppTheme.spaceXxl
        readonly property int imageSize: 120
        readonly property int imageGap: AppTheme.spaceXxl
        readonly property int nameSize: AppTheme.textDisplay
        readonly property int nameWeight: 700
        readonly property int versionGap: AppTheme.spaceS
        readonly property int versionSize: AppTheme.textBodyLarge
        readonly property int linkGap: AppTheme.spaceXxl
        readonly property int linkRadius: AppTheme.radiusS
        readonly property int linkPaddingX: AppTheme.spaceXxl
        readonly property int linkPaddingY: AppTheme.spaceM
        readonly property int linkIconSize: 20
        readonly property int linkIconGap: AppTheme.spaceS
        readonly property int linkTextSize: AppTheme.textBodyLarge
        readonly property int linkBorderWidth: 1
        // A Column lays out no item of zero width: the gaps between the
        // parts are items this wide.
        readonly property int gapWidth: 1
        readonly property color grey: Qt.rgba(0.6196, 0.6196, 0.6196, 1)
    }

    AdaptiveScaffold {
        anchors.fill: parent
        appBar: AdaptiveAppBar { title: "About" }

        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: Math.max(height, body.implicitHeight + 2 * local.inset + AppTheme.miniPlayerInset)
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: body
                anchors.centerIn: parent
                width: Math.min(implicitWidth, scroller.width - 2 * local.inset)

                RoundedPicture {
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Item { width: local.gapWidth; height: local.imageGap }
                Text {
                    objectName: "aboutName"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, body.width)
                    text: "Tunora Music"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.family: AppTheme.fontFamily
                    font.pixelSize: local.nameSize
                    font.weight: local.nameWeight
                    color: AppTheme.surfaceText
                }
                Item { width: local.gapWidth; height: local.versionGap }
                Text {
                    objectName: "aboutVersion"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Version " + WebPages.version
                    textFormat: Text.PlainText
                    font.family: AppTheme.fontFamily
                    font.pixelSize: local.versionSize
                    color: local.grey
                }
                Item { width: local.gapWidth; height: local.linkGap }
                AdaptiveInkWell {
                    id: link
                    objectName: "aboutRepository"
                    anchors.horizontalCenter: parent.horizontalCenter
                    radius: local.linkRadius
                    implicitWidth: linkRow.implicitWidth + 2 * local.linkPaddingX
                    implicitHeight: linkRow.implicitHeight + 2 * local.linkPaddingY
                    Accessible.name: linkText.text
                    onTapped: WebPages.openRepository()

                    Rectangle {
                        width: link.width
                        height: link.height
                        radius: local.linkRadius
                        color: "transparent"
                        border.width: local.linkBorderWidth
                        border.color: local.grey
                    }
                    Row {
                        id: linkRow
                        x: local.linkPaddingX
                        y: local.linkPaddingY
                        spacing: local.linkIconGap
                        AdaptiveIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: AdaptiveIcons.code
                            size: local.linkIconSize
                        }
                        Text {
                            id: linkText
                            anchors.verticalCenter: parent.verticalCenter
                            text: "View on GitHub"
                            textFormat: Text.PlainText
                            font.family: AppTheme.fontFamily
                            font.pixelSize: local.linkTextSize
                            color: AppTheme.surfaceText
                        }
                    }
                }
            }
        }
    }

    // The program's picture, fitted into its square with rounded corners.
    component RoundedPicture: Item {
        width: local.imageSize
        height: local.imageSize
        Image {
            id: picture
            objectName: "aboutImage"
            anchors.fill: parent
            source: "icons/Tunora_nobg.png"
            fillMode: Image.PreserveAspectFit
            sourceSize.width: local.imageSize * 2
            sourceSize.height: local.imageSize * 2
            smooth: true
            mipmap: true
        }
    }
}
