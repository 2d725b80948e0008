import QtQuick

// The four branch navigators side by side; turns to the current one in
// 300 ms and cannot be dragged. A branch is built when first shown. Only
// the current branch takes the focus: Tab never reaches a page beside it.
Item {
    id: root
    required property int currentIndex
    clip: true

    Row {
        id: strip
        // The strip is placed by index, whatever the text direction.
        LayoutMirroring.enabled: false
        LayoutMirroring.childrenInherit: false
        x: -root.currentIndex * root.width
        Behavior on x { NumberAnimation { id: turn; duration: AppTheme.pageTurn; easing.type: Easing.InOutQuad } }
        Repeater {
            model: 4
            Loader {
                id: branchLoader
                required property int index
                width: root.width
                height: root.height
                // Both ends of a turn stay as they look while it runs.
                enabled: index === root.currentIndex || turn.running
                active: false
                Component.onCompleted: active = index === root.currentIndex
                Connections {
                    target: root
                    function onCurrentIndexChanged() {
                        if (branchLoader.index === root.currentIndex)
                            branchLoader.active = true
                    }
                }
                sourceComponent: FocusScope {
                    BranchNavigator {
                        objectName: "branch" + branchLoader.index
                        anchors.fill: parent
                        focus: true
                        branch: branchLoader.index
                    }
                    // The manual update check's dialogs cover the branch
                    // it was asked from, not the rail.
                    UpdateDialogHost {
                        objectName: "branchUpdateDialogs" + branchLoader.index
                        anchors.fill: parent
                        branch: branchLoader.index
                    }
                }
            }
        }
    }
}
