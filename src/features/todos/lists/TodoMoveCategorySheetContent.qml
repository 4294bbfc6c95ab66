pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// What the move sheet shows: the heading and one row per list; the todo's own list is ticked and
// disabled.
ColumnLayout {
    id: body
    property var options: []
    property string currentId
    signal chosen(string listId)
    spacing: 0
    implicitHeight: heading.implicitHeight + 24 + rows.implicitHeight + 8

    Label {
        id: heading
        Layout.fillWidth: true
        Layout.leftMargin: Metrics.space10
        Layout.rightMargin: Metrics.space10
        Layout.topMargin: Metrics.space8
        Layout.bottomMargin: Metrics.space4
        text: L10n.t("moveSheetTitle")
        font: AppTheme.font(18, Font.DemiBold)
        color: AppTheme.ink
    }
    ListView {
        id: rows
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.bottomMargin: Metrics.space4
        implicitHeight: contentHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: body.options
        delegate: ItemDelegate {
            id: row
            required property var modelData
            readonly property bool current: modelData.id === body.currentId
            objectName: "move-option-" + modelData.id
            width: ListView.view.width
            enabled: !current
            leftPadding: Metrics.space10
            rightPadding: Metrics.space10
            onClicked: body.chosen(row.modelData.id)
            contentItem: RowLayout {
                spacing: Metrics.space8
                MaterialIcon {
                    name: "list_alt"
                    size: Metrics.iconXl
                    color: AppTheme.accent
                }
                Label {
                    Layout.fillWidth: true
                    text: row.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font: AppTheme.bodyLarge
                    color: AppTheme.ink
                }
                MaterialIcon {
                    visible: row.current
                    name: "check"
                    size: Metrics.iconXl
                    color: AppTheme.accentSoft
                }
            }
        }
    }
}
