pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// The body of the Recently updated smart list: the todos created, changed and completed within
// the window, under three headers that fold (key "recently-updated-group-collapse-" + "created",
// "updated" or "completed"). Completed todos are dimmed; rows cannot be dragged. The folded groups
// live as long as this view. Without any todo it shows the list's empty state.
//
// The host gives the controllers and, optionally, its own card (see TobbinQueueView for what the
// card gets), and places RecentlyUpdatedWindowButton in its app bar with `model` as its model.
Item {
    id: view
    property TodoController todos
    property SettingsController settings
    property var actions: null
    property bool embedded: false
    property Component card: null
    property real bottomSpace: 72
    signal openTodo(string todoId)

    readonly property alias model: recent
    readonly property alias listView: list

    RecentlyUpdatedViewModel {
        id: recent
        todos: view.todos
        settings: view.settings
    }
    // The groups follow the clock: take the time afresh each minute.
    Timer {
        interval: 60000
        repeat: true
        running: view.visible
        onTriggered: recent.reload()
    }

    TodoBodyEmptyState {
        objectName: "recently-updated-empty"
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        visible: recent.todoCount === 0
    }

    ListView {
        id: list
        objectName: "recently-updated-list"
        anchors.fill: parent
        visible: recent.todoCount > 0
        clip: true
        model: recent
        boundsBehavior: Flickable.StopAtBounds
        bottomMargin: view.bottomSpace
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: row
            required property var model
            required property bool isHeader
            required property string sectionKey
            required property string sectionTitle
            required property int sectionCount
            required property bool collapsed
            required property string collapseToolTip
            width: ListView.view.width
            height: isHeader ? header.implicitHeight : cardLoader.height + 8

            TodoSectionHeader {
                id: header
                visible: row.isHeader
                width: parent.width
                keyPrefix: "recently-updated-group-"
                key: row.sectionKey
                title: row.sectionTitle
                count: row.sectionCount
                collapsed: row.collapsed
                toolTipText: row.collapseToolTip
                embedded: view.embedded
                onToggled: recent.toggleSection(row.sectionKey)
            }
            Loader {
                id: cardLoader
                active: !row.isHeader
                width: parent.width
                // The default card by its URL: a component of this (bound) file cannot be built in a
                // delegate. Setting either property clears the other, so only one is set.
                Component.onCompleted: {
                    if (view.card)
                        sourceComponent = view.card
                    else
                        source = Qt.resolvedUrl("TodoSummaryCard.qml")
                }
                onLoaded: {
                    item.rowData = Qt.binding(() => row.model)
                    item.actions = view.actions
                }
                Connections {
                    target: cardLoader.item
                    ignoreUnknownSignals: true
                    function onOpened(todoId: string) {
                        view.openTodo(todoId)
                    }
                }
            }
        }
    }
}
