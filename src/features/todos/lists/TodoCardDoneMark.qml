import QtQuick
import Quillmere.Ui

// The tick of a todo card that shows a completed todo at rest: the completion mark as its
// animation leaves it (TodoCardCheckMark), in the same places, without the parts that only move.
// A list of completed todos builds one on every card.
Item {
    Item {
        anchors.centerIn: parent
        width: 24
        height: 24
        Rectangle {
            anchors.centerIn: parent
            width: 21
            height: 21
            radius: width / 2
            color: AppTheme.accentSoft
        }
        MaterialIcon {
            width: 24
            height: 24
            name: "check"
            size: Metrics.iconMd
            color: AppTheme.sheetBackground
        }
    }
}
