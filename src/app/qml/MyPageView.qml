import QtQuick

// The four branch navigators side by side; turns to the current one in
// 300 ms and cannot be dragged. A branch is built when first shown.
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
        Behavior on x { NumberAnimation { duration: AppTheme.pageTurn; easing.type: Easing.InOutQuad } }
        Repeater {
            model: 4
            Loader {
                id: branchLoader
                required property int index
                width: root.width
                height: root.height
                active: false
                Component.onCompleted: active = index === root.currentIndex
                Connections {
                    target: root
                    function onCurrentIndexChanged() {
                        if (branchLoader.index === root.currentIndex)
                            branchLoader.active = true
                    }
                }
                sourceComponent: BranchNavigator {
                    objectName: "branch" + branchLoader.index
                    branch: branchLoader.index
                }
            }
        }
    }
}
