pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// What the reassign sheet shows: the title, the note that the task is queued again, and one row
// per worker with its name and whether it is online.
ColumnLayout {
    id: body
    property var candidates: []
    signal chosen(string workerId)
    spacing: 0
    implicitHeight: heading.implicitHeight + note.implicitHeight + 32 + rows.implicitHeight + 8

    Label {
        id: heading
        Layout.fillWidth: true
        Layout.leftMargin: Metrics.space10
        Layout.rightMargin: Metrics.space10
        Layout.topMargin: Metrics.space8
        text: L10n.t("queueReassignTitle")
        font: AppTheme.font(18, Font.DemiBold)
        color: AppTheme.ink
    }
    Label {
        id: note
        Layout.fillWidth: true
        Layout.leftMargin: Metrics.space10
        Layout.rightMargin: Metrics.space10
        Layout.topMargin: Metrics.space2
        Layout.bottomMargin: Metrics.space6
        text: L10n.t("queueReassignNote")
        wrapMode: Text.Wrap
        font: AppTheme.bodySmall
        color: AppTheme.mutedInk
    }
    ListView {
        id: rows
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.bottomMargin: Metrics.space4
        implicitHeight: contentHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: body.candidates
        delegate: ItemDelegate {
            id: row
            required property var modelData
            objectName: "tobbin-reassign-" + modelData.id
            width: ListView.view.width
            highlighted: row.modelData.selected
            leftPadding: Metrics.space10
            rightPadding: Metrics.space10
            onClicked: body.chosen(row.modelData.id)
            contentItem: RowLayout {
                spacing: Metrics.space8
                Rectangle {
                    width: 10
                    height: 10
                    radius: 5
                    color: row.modelData.online ? AppTheme.accent : AppTheme.outline
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Metrics.space1
                    Label {
                        Layout.fillWidth: true
                        text: row.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: AppTheme.bodyLarge
                        color: AppTheme.ink
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.modelData.statusText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: AppTheme.bodySmall
                        color: AppTheme.mutedInk
                    }
                }
                MaterialIcon {
                    visible: row.modelData.selected
                    name: "check"
                    size: Metrics.iconXl
                    color: AppTheme.accentSoft
                }
            }
        }
    }
}
