pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui

// One day of the calendar grid: the day number in a 32 circle and up to three markers below.
// Filled accent when selected, a ring for today, faded for days of the neighbouring months.
Item {
    id: cell
    required property string key
    required property int year
    required property int month
    required property int day
    required property bool inMonth
    required property bool isToday
    required property bool isSelected
    required property bool selectable
    required property int dotCount
    signal picked(int year, int month, int day)

    objectName: "calendar-day-" + key
    implicitHeight: Metrics.controlXl
    height: Metrics.controlXl
    opacity: inMonth ? 1 : 0.45

    // The selected day's fill reaches down behind its markers, which then show in the sheet colour.
    Rectangle {
        objectName: "calendar-day-selection"
        visible: cell.isSelected
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1
        width: Metrics.controlSm
        height: 42
        radius: Metrics.radius2xl
        color: AppTheme.accent
    }
    Rectangle {
        id: circle
        anchors.horizontalCenter: parent.horizontalCenter
        y: 1
        width: Metrics.controlSm
        height: Metrics.controlSm
        radius: Metrics.radius2xl
        color: !cell.isSelected && hover.hovered && cell.selectable ? AppTheme.highlightSoft : "transparent"
        border.width: cell.isToday && !cell.isSelected ? 1.4 : 0
        border.color: AppTheme.accent
        Text {
            anchors.centerIn: parent
            text: String(cell.day)
            textFormat: Text.PlainText
            font: Fonts.font(14, cell.isSelected || cell.isToday ? Font.Bold : Font.Medium)
            color: cell.isSelected ? AppTheme.sheetBackground : cell.inMonth ? AppTheme.ink : AppTheme.mutedInk
        }
    }
    // Right under the circle: lower, the outer markers of a selected day reached past the rounded
    // end of its fill.
    Row {
        objectName: cell.dotCount > 0 ? "calendar-day-marker-" + cell.key : ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: circle.bottom
        height: 8
        spacing: Metrics.space1
        Repeater {
            model: cell.dotCount
            delegate: Rectangle {
                y: 2
                width: 4
                height: 4
                radius: 2
                color: cell.isSelected ? AppTheme.sheetBackground : AppTheme.accent
            }
        }
    }
    HoverHandler { id: hover }
    TapHandler {
        enabled: cell.selectable
        onTapped: cell.picked(cell.year, cell.month, cell.day)
    }
}
