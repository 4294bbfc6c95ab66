pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// The Recently updated list's app-bar button: "Time range" in the accent colour, opening a menu of
// the eight windows (keys "recently-updated-window-" + minutes), the current one ticked.
ToolButton {
    id: button
    property RecentlyUpdatedViewModel model

    objectName: "recently-updated-window-button"
    leftPadding: Metrics.space6
    rightPadding: Metrics.space6
    text: L10n.t("recentWindowToolTip")
    contentItem: Label {
        text: button.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font: AppTheme.font(14, Font.DemiBold)
        color: AppTheme.readableOn(AppTheme.highlight, AppTheme.pageBackground, 4.5)
    }
    // Right-aligned with the button, which ends the app bar.
    onClicked: {
        const menu = button.menu()
        menu.popup(button, button.width - menu.width, button.height)
    }
    HoverToolTip {
        owner: button
        text: button.text
        shown: button.hovered && !(button._menu?.visible ?? false)
        delay: 500
    }

    // Built the first time it opens.
    property AppMenu _menu: null
    function menu(): AppMenu {
        if (!_menu)
            _menu = menuComponent.createObject(button) as AppMenu
        return _menu
    }
    Component {
        id: menuComponent
        AppMenu {
            objectName: "recently-updated-window-menu"
            Repeater {
                model: button.model ? button.model.windowChoices : []
                delegate: AppMenuItem {
                    id: entry
                    required property var modelData
                    objectName: "recently-updated-window-" + modelData.minutes
                    implicitHeight: Math.max(Metrics.control2xl, implicitContentHeight + topPadding + bottomPadding)
                    checkable: true
                    checked: modelData.ticked
                    text: modelData.title
                    font: AppTheme.font(16, Font.Normal)
                    onTriggered: button.model.chooseWindow(entry.modelData.minutes)
                }
            }
        }
    }
}
