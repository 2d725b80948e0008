import QtQuick
import QtQuick.Controls
import Tunora.App
import Tunora.L10n

// The shared views over a page of fixture shelves, for screenshots.
ApplicationWindow {
    id: window
    required property var sections
    width: 1280
    height: 1000
    visible: true
    color: AppTheme.background
    LayoutMirroring.enabled: S.rightToLeft
    LayoutMirroring.childrenInherit: true

    SectionPageView {
        anchors.fill: parent
        sectionModel: window.sections
    }

    ModalHost {
        anchors.fill: parent
    }
}
