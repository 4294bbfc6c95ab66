import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The home page's top bar: avatar and name (both open the drawer), the greeting line (a long
// press shuffles it; left out in the split layout) and the date button, which opens the calendar.
// The bar keeps its set height until a larger text needs more: then it grows, and the name and
// the greeting wrap rather than run under the date.
Item {
    id: header
    required property HomePageViewModel vm
    property string avatarId
    signal openDrawer
    signal openCalendar

    implicitHeight: Math.max(vm.headerHeight, bar.implicitHeight + 2 * Metrics.space2)

    RowLayout {
        id: bar
        anchors.fill: parent
        anchors.leftMargin: Metrics.space6
        anchors.rightMargin: Metrics.space6
        spacing: Metrics.space5

        AbstractButton {
            objectName: "home-avatar"
            Layout.preferredWidth: Metrics.controlLg
            Layout.preferredHeight: Metrics.controlLg
            Accessible.name: L10n.t("homeOpenDrawer")
            onClicked: header.openDrawer()
            contentItem: ProfileAvatar {
                avatarId: header.avatarId
                diameter: 40
            }
            background: Item {}
        }
        MouseArea {
            objectName: "home-name-area"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Its width is whatever the avatar and the date leave; the texts wrap within it.
            Layout.preferredWidth: 0
            implicitHeight: nameColumn.implicitHeight
            cursorShape: Qt.PointingHandCursor
            onClicked: header.openDrawer()
            ColumnLayout {
                id: nameColumn
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: 0
                // Salutation, name and arrow on one line while they fit; the name goes to the next
                // line when they do not. Placed by bindings rather than a Flow: the texts' widths
                // follow the line's own, and a Flow that learnt its width while laying them out
                // could keep the name over the salutation.
                Item {
                    id: nameLine
                    Layout.fillWidth: true
                    readonly property bool oneLine: salutation.width + nameRow.width <= width
                    implicitHeight: oneLine ? Math.max(salutation.height, nameRow.height)
                                            : salutation.height + nameRow.height
                    Text {
                        id: salutation
                        objectName: "home-salutation"
                        width: Math.min(implicitWidth, nameLine.width)
                        text: header.vm.salutation
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.titleSmall
                        color: AppTheme.mutedInk
                    }
                    Row {
                        id: nameRow
                        x: nameLine.oneLine ? salutation.width : 0
                        y: nameLine.oneLine ? 0 : salutation.height
                        Text {
                            objectName: "home-display-name"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, nameLine.width - (arrow.visible ? arrow.width : 0))
                            text: header.vm.displayName
                            textFormat: Text.PlainText
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                            font: AppTheme.titleMedium
                            color: AppTheme.ink
                        }
                        MaterialIcon {
                            id: arrow
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !header.vm.splitLayout
                            name: "arrow_drop_down"
                            size: Metrics.iconLg
                            color: AppTheme.mutedInk
                        }
                    }
                }
                Text {
                    objectName: "home-greeting"
                    Layout.fillWidth: true
                    visible: !header.vm.splitLayout
                    text: header.vm.greetingLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: AppTheme.bodySmall
                    color: AppTheme.mutedInk
                    MouseArea {
                        anchors.fill: parent
                        onClicked: header.openDrawer()
                        onPressAndHold: header.vm.shuffleGreeting()
                    }
                }
            }
        }
        AbstractButton {
            id: dateButton
            objectName: "home-calendar-button"
            hoverEnabled: true
            Layout.preferredHeight: Math.max(Metrics.controlXl, implicitHeight)
            leftPadding: Metrics.space5
            rightPadding: Metrics.space5
            onClicked: header.openCalendar()
            Accessible.name: L10n.t("homeCalendar")
            HoverToolTip {
                owner: dateButton
                text: L10n.t("homeCalendar")
                shown: dateButton.hovered
                delay: 500
            }
            background: Rectangle {
                radius: Metrics.radiusLg
                color: dateButton.hovered ? AppTheme.highlightSoft : "transparent"
            }
            contentItem: RowLayout {
                spacing: Metrics.space3
                opacity: dateButton.enabled ? 1 : 0.55
                MaterialIcon {
                    name: "calendar_month"
                    size: Math.round(Metrics.iconXl * Metrics.iconScale)
                }
                ColumnLayout {
                    spacing: 0
                    Text {
                        objectName: "home-date"
                        text: header.vm.dateText
                        font: Fonts.font(13, Font.DemiBold)
                        color: AppTheme.ink
                    }
                    Text {
                        text: header.vm.weekdayText
                        font: Fonts.font(11)
                        color: AppTheme.mutedInk
                    }
                }
            }
        }
    }
}
