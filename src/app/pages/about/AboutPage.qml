import QtQuick
import QtQuick.Controls
import Tunora.Views

// The About page: the program's picture, its name, the version it was built
// as and a link to its source repository, opened in the browser (a
// repository address the desktop cannot open does nothing).
FocusScope {
    id: page
    objectName: "aboutPage"
    property string title
    property var extra

    AdaptiveScaffold {
        anchors.fill: parent
        appBar: AdaptiveAppBar { title: "About" }

        Flickable {
            id: scroller
            anchors.fill: parent
            contentHeight: Math.max(height, body.implicitHeight + 2 * AboutTheme.inset + AppTheme.miniPlayerInset)
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: body
                anchors.centerIn: parent
                width: Math.min(implicitWidth, scroller.width - 2 * AboutTheme.inset)

                RoundedPicture {
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Item { width: 1; height: AboutTheme.imageGap }
                Text {
                    objectName: "aboutName"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, body.width)
                    text: "Tunora Music"
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AboutTheme.nameSize
                    font.weight: AboutTheme.nameWeight
                    color: AppTheme.surfaceText
                }
                Item { width: 1; height: AboutTheme.versionGap }
                Text {
                    objectName: "aboutVersion"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Version " + WebPages.version
                    textFormat: Text.PlainText
                    font.family: AppTheme.fontFamily
                    font.pixelSize: AboutTheme.versionSize
                    color: AboutTheme.grey
                }
                Item { width: 1; height: AboutTheme.linkGap }
                AdaptiveInkWell {
                    id: link
                    objectName: "aboutRepository"
                    anchors.horizontalCenter: parent.horizontalCenter
                    radius: AboutTheme.linkRadius
                    implicitWidth: linkRow.implicitWidth + 2 * AboutTheme.linkPaddingX
                    implicitHeight: linkRow.implicitHeight + 2 * AboutTheme.linkPaddingY
                    Accessible.name: linkText.text
                    onTapped: WebPages.openRepository()

                    Rectangle {
                        width: link.width
                        height: link.height
                        radius: AboutTheme.linkRadius
                        color: "transparent"
                        border.width: 1
                        border.color: AboutTheme.grey
                    }
                    Row {
                        id: linkRow
                        x: AboutTheme.linkPaddingX
                        y: AboutTheme.linkPaddingY
                        spacing: AboutTheme.linkIconGap
                        AdaptiveIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: AdaptiveIcons.code
                            size: AboutTheme.linkIconSize
                        }
                        Text {
                            id: linkText
                            anchors.verticalCenter: parent.verticalCenter
                            text: "View on GitHub"
                            textFormat: Text.PlainText
                            font.family: AppTheme.fontFamily
                            font.pixelSize: AboutTheme.linkTextSize
                            color: AppTheme.surfaceText
                        }
                    }
                }
            }
        }
    }

    // The program's picture, fitted into its square with rounded corners.
    component RoundedPicture: Item {
        width: AboutTheme.imageSize
        height: AboutTheme.imageSize
        Image {
            id: picture
            objectName: "aboutImage"
            anchors.fill: parent
            source: "icons/Tunora_nobg.png"
            fillMode: Image.PreserveAspectFit
            sourceSize.width: AboutTheme.imageSize * 2
            sourceSize.height: AboutTheme.imageSize * 2
            smooth: true
            mipmap: true
        }
    }
}
