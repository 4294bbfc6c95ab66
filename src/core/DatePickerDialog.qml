pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Types

// A month calendar in a modal dialog. Days are passed as year * 10000 + month * 100 + day, so no
// time zone can move them:
//
//   DatePickerDialog {
//       id: picker
//       helpText: "Pick a due date (optional)"
//       firstDay: 20260301; lastDay: 20310307; initialDay: 20260307
//       onPicked: (year, month, day) => ...   // Cancel, Esc or a tap outside pick nothing
//   }
//   picker.open()
AppDialog {
    id: dialog
    acceptButton: okButton

    property string helpText
    property int firstDay
    property int lastDay
    property int initialDay
    property int chosenDay: initialDay
    property int shownYear: Math.floor(initialDay / 10000)
    property int shownMonth: Math.floor(initialDay / 100) % 100  // 1..12

    // Weeks start on Monday in Chinese and on Sunday in English.
    readonly property int weekStart: L10n.isChinese ? 1 : 0
    readonly property string localeName: L10n.isChinese ? "zh_CN" : "en_US"
    readonly property int leadingDays: (new Date(shownYear, shownMonth - 1, 1).getDay() - weekStart + 7) % 7
    readonly property bool canGoBack: shownYear * 100 + shownMonth > Math.floor(firstDay / 100)
    readonly property bool canGoForward: shownYear * 100 + shownMonth < Math.floor(lastDay / 100)

    signal picked(int year, int month, int day)

    function showMonth(delta: int) {
        const m = shownMonth - 1 + delta
        shownYear += Math.floor(m / 12)
        shownMonth = ((m % 12) + 12) % 12 + 1
    }

    width: implicitWidth
    padding: Metrics.space8
    onAboutToShow: {
        chosenDay = initialDay
        shownYear = Math.floor(initialDay / 10000)
        shownMonth = Math.floor(initialDay / 100) % 100
    }
    background: Rectangle {
        radius: Metrics.radiusSheet
        color: AppTheme.sheetBackground
        border.width: 1
        border.color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.4)
    }

    ColumnLayout {
        spacing: Metrics.space4

        Text {
            Layout.fillWidth: true
            Layout.maximumWidth: 7 * 40
            text: dialog.helpText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: AppTheme.bodyMedium
            color: AppTheme.mutedInk
        }
        RowLayout {
            Layout.fillWidth: true
            AppIconButton {
                objectName: "date-picker-previous"
                iconName: "chevron_left"
                toolTipText: L10n.t("pickerPreviousMonth")
                enabled: dialog.canGoBack
                onClicked: dialog.showMonth(-1)
            }
            Text {
                objectName: "date-picker-month"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: new Date(dialog.shownYear, dialog.shownMonth - 1, 1)
                          .toLocaleDateString(Qt.locale(dialog.localeName), L10n.isChinese ? "yyyy年M月" : "MMMM yyyy")
                textFormat: Text.PlainText
                font: AppTheme.titleMedium
                color: AppTheme.headingInk
            }
            AppIconButton {
                objectName: "date-picker-next"
                iconName: "chevron_right"
                toolTipText: L10n.t("pickerNextMonth")
                enabled: dialog.canGoForward
                onClicked: dialog.showMonth(1)
            }
        }
        Grid {
            columns: 7
            Repeater {
                model: 7
                delegate: Text {
                    required property int index
                    width: 40
                    height: 24
                    // 7 January 2024 was a Sunday.
                    text: new Date(2024, 0, 7 + dialog.weekStart + index)
                              .toLocaleDateString(Qt.locale(dialog.localeName), "ddd")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    font: AppTheme.bodySmall
                    color: AppTheme.mutedInk
                }
            }
            Repeater {
                model: 42
                delegate: Item {
                    id: cell
                    required property int index
                    readonly property date day: new Date(dialog.shownYear, dialog.shownMonth - 1,
                                                         1 - dialog.leadingDays + index)
                    readonly property int key: day.getFullYear() * 10000 + (day.getMonth() + 1) * 100 + day.getDate()
                    readonly property bool inMonth: day.getMonth() === dialog.shownMonth - 1
                    readonly property bool selectable: inMonth && key >= dialog.firstDay && key <= dialog.lastDay
                    readonly property bool chosen: inMonth && key === dialog.chosenDay
                    width: Metrics.controlLg
                    height: Metrics.controlLg
                    objectName: inMonth ? "date-picker-day-" + key : ""

                    Rectangle {
                        anchors.centerIn: parent
                        width: Metrics.controlMd
                        height: Metrics.controlMd
                        radius: Metrics.radius3xl
                        visible: cell.inMonth
                        color: cell.chosen ? AppTheme.highlight : "transparent"
                        border.width: cell.key === dialog.initialDay && !cell.chosen ? 1 : 0
                        border.color: AppTheme.highlight
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: cell.inMonth
                        text: cell.day.getDate()
                        textFormat: Text.PlainText
                        font: AppTheme.bodyMedium
                        color: cell.chosen ? AppTheme.onHighlight : AppTheme.ink
                        opacity: cell.selectable ? 1 : 0.35
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: cell.selectable
                        onClicked: dialog.chosenDay = cell.key
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            AppTextButton {
                objectName: "date-picker-cancel"
                text: L10n.t("pickerCancel")
                onClicked: dialog.close()
            }
            AppFilledButton {
                id: okButton
                objectName: "date-picker-ok"
                text: L10n.t("pickerOk")
                onClicked: {
                    const d = dialog.chosenDay
                    dialog.close()
                    dialog.picked(Math.floor(d / 10000), Math.floor(d / 100) % 100, d % 100)
                }
            }
        }
    }
}
