pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui

// One dot a page; the active one is wider and in the active colour.
Row {
    id: dots
    property int count: 4
    property int activeIndex: 0
    property color activeColor: AppTheme.highlight
    property color inactiveColor: AppTheme.outline

    Repeater {
        model: dots.count
        Item {
            id: slot
            required property int index
            readonly property bool active: index === dots.activeIndex
            objectName: "onboarding-dot-" + index
            width: dot.width + 8
            height: 8
            Rectangle {
                id: dot
                x: 4
                width: slot.active ? 18 : 8
                height: 8
                radius: Metrics.radiusXs
                color: slot.active ? dots.activeColor : dots.inactiveColor
                Behavior on width { NumberAnimation { duration: 200 } }
                Behavior on color { ColorAnimation { duration: 200 } }
            }
        }
    }
}
