import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// A todo of the calendar's tab: status, title (struck through when completed), list and status
// below, a chevron; a tap opens the todo.
ItemDelegate {
    id: row
    required property string todoId
    required property string title
    required property bool completed
    required property string detail
    signal opened(string todoId)

    objectName: "calendar-todo-" + todoId
    // On the Tab path (a delegate is not by default): Space or Enter opens the todo.
    focusPolicy: Qt.StrongFocus
    padding: Metrics.space5
    background: Rectangle {
        radius: Metrics.radiusLg
        color: row.hovered ? AppTheme.highlightSoft : AppTheme.cardColor
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.35)
    }
    contentItem: RowLayout {
        spacing: Metrics.space5
        MaterialIcon {
            name: row.completed ? "check_circle" : "radio_button_unchecked"
            size: Metrics.iconXl
            color: row.completed ? AppTheme.accent : AppTheme.mutedInk
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Metrics.space1
            Text {
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: {
                    const f = Fonts.font(14)
                    f.strikeout = row.completed
                    return f
                }
                color: row.completed ? AppTheme.mutedInk : AppTheme.ink
            }
            Text {
                Layout.fillWidth: true
                text: row.detail
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: AppTheme.bodySmall
                color: AppTheme.mutedInk
            }
        }
        MaterialIcon {
            name: "chevron_right"
            size: Metrics.iconLg
            color: AppTheme.mutedInk
        }
    }
    onClicked: row.opened(row.todoId)
}
