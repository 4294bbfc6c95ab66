pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The more button of a list page ("list-more-button") and its menu: up to four sections (search
// and refresh; create group and expand subtasks; share, print and pin; edit and the supervisor's
// settings) with a divider between two. Pinned or not, the button shows the three dots: the page
// shows the pin beside its title.
//
// The host gives the controllers, its list target storage id and title, and hooks:
//   services                          the root's screen services: Refresh is its manual sync
//                                     (syncNow answers {granted, failure} through then())
//   askGroupName(title, accept(name))  the group name dialog
// It emits searchRequested, shareRequested, editRequested, tobbinSettingsRequested and
// message(text) (each outcome at most one message, none once the menu is gone). Print prints the
// page's open todos (model.pageTodoIds), never narrowed by a search.
ToolButton {
    id: button
    property SettingsController settings
    property AccountController account
    property ListsController lists
    property TodoController todos
    property string target
    property string listTitle
    property bool canOpenEditor: false
    property bool embedded: false
    property ScreenServices services: null
    property var askGroupName: null
    signal searchRequested
    signal shareRequested
    signal editRequested
    signal tobbinSettingsRequested
    signal message(string text)

    readonly property alias model: menuModel
    readonly property var _life: ({ alive: true })
    Component.onDestruction: _life.alive = false

    objectName: "list-more-button"
    padding: 0
    implicitWidth: embedded ? 40 : 48
    implicitHeight: embedded ? 40 : 48
    contentItem: Item {
        MaterialIcon {
            anchors.centerIn: parent
            name: "more_horiz"
            size: Metrics.icon2xl
            color: AppTheme.accent
        }
    }
    Accessible.name: menuModel.buttonToolTip
    onClicked: button.menu().popup(button, 0, button.height)
    HoverToolTip {
        owner: button
        text: menuModel.buttonToolTip
        shown: button.hovered && !(button._menu?.visible ?? false)
        delay: 500
    }

    TodoListMenuModel {
        id: menuModel
        settings: button.settings
        lists: button.lists
        todos: button.todos
        target: button.target
        canOpenEditor: button.canOpenEditor
        onMessage: text => button.message(text)
    }

    function run(action: string) {
        switch (action) {
        case "search": button.searchRequested(); break
        case "refresh": refresh(); break
        case "createGroup": createGroup(); break
        case "expandSubtasks": menuModel.toggleExpandSubtasks(); break
        case "share": button.shareRequested(); break
        case "print": printList(); break
        case "pin":
            if (menuModel.togglePin())
                button.pinGuide().open()
            break
        case "edit": button.editRequested(); break
        case "tobbinSettings": button.tobbinSettingsRequested(); break
        }
    }
    function refresh() {
        if (account && account.isFullSyncing) {
            message(menuModel.syncingText())
            return
        }
        if (services)
            services.syncNow().then(button.saySynced)
    }
    function saySynced(answer: var) {
        if (answer.failure)
            message(menuModel.syncFailedText(String(answer.failure)))
        else if (answer.granted === true)
            message(menuModel.syncDoneText())
    }
    function printList() {
        menuModel.printOpen(listTitle, menuModel.pageTodoIds(false))
    }
    function createGroup() {
        if (typeof askGroupName !== "function")
            return
        const life = _life
        const self = button
        askGroupName(L10n.t("listMenuCreateGroup"), name => {
            if (!life.alive || name === undefined || name === null)
                return
            const refusal = menuModel.createGroup(String(name))
            if (refusal !== "")
                self.message(refusal)
        })
    }

    // The menu and the pin guide are built the first time they open: every list page carries
    // this button.
    property AppMenu _menu: null
    property PinnedWidgetGuideSheet _pinGuide: null
    function menu(): AppMenu {
        if (!_menu)
            _menu = menuComponent.createObject(button) as AppMenu
        return _menu
    }
    function pinGuide(): PinnedWidgetGuideSheet {
        if (!_pinGuide)
            _pinGuide = pinGuideComponent.createObject(button) as PinnedWidgetGuideSheet
        return _pinGuide
    }
    Component {
        id: menuComponent
        AppMenu {
            objectName: "list-more-menu"
            Repeater {
                model: menuModel.entries
                delegate: AppMenuItem {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property bool newSection: index > 0 && menuModel.entries[index - 1].section !== modelData.section
                    objectName: modelData.key
                    implicitHeight: newSection ? 64 : 48
                    topPadding: 0
                    bottomPadding: 0
                    onTriggered: button.run(entry.modelData.action)
                    // A divider 16 high opens each section after the first.
                    contentItem: ColumnLayout {
                        spacing: 0
                        Item {
                            visible: entry.newSection
                            Layout.fillWidth: true
                            implicitHeight: 16
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width
                                height: 1
                                color: AppTheme.outlineVariant
                            }
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.preferredHeight: Metrics.control2xl
                            spacing: Metrics.space6
                            MaterialIcon {
                                name: entry.modelData.icon
                                size: Metrics.iconLg
                                color: AppTheme.accent
                            }
                            Label {
                                Layout.fillWidth: true
                                Layout.minimumWidth: implicitWidth
                                text: entry.modelData.label
                                textFormat: Text.PlainText
                                font: AppTheme.font(16, Font.Normal)
                                color: entry.textColor
                            }
                            MaterialIcon {
                                objectName: entry.modelData.key + "-check"
                                visible: entry.modelData.checked
                                Layout.leftMargin: Metrics.space4
                                name: "check"
                                size: Metrics.iconLg
                                color: AppTheme.accent
                            }
                        }
                    }
                }
            }
        }

    }
    Component {
        id: pinGuideComponent
        PinnedWidgetGuideSheet {
            onFinished: {
                if (button._life.alive)
                    menuModel.markPinGuideSeen()
            }
        }
    }
}
