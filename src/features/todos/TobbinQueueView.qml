pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// The body of the supervisor's list: its todos in six stage groups with headers that fold
// (keys "tobbin-group-title-" / "tobbin-group-collapse-" + the group's name), each card with the
// worker tag that opens the reassign sheet. No reordering by drag. The folded groups live as long
// as this view.
//
// The host gives the controllers, a TobbinTaskActions for the cards' actions and, optionally, its
// own card: a Component whose root gets `rowData` (the row's model object: the todo roles, and
// dimmed, tagAssigned, tagText, tagOnline, tagUnavailable, tagInterruptPending, tagToolTip,
// running, canStopQueue, canResume) and `actions` set when it loads, and emits opened(todoId).
Item {
    id: view
    property TodoController todos
    property SettingsController settings
    property TobbinTaskActions actions
    property bool embedded: false
    property Component card: null
    // Space under the last row, so it scrolls clear of a floating button.
    property real bottomSpace: 72
    signal openTodo(string todoId)

    readonly property alias model: queue
    readonly property alias listView: list

    TobbinQueueViewModel {
        id: queue
        todos: view.todos
        settings: view.settings
    }

    ListView {
        id: list
        objectName: "tobbin-queue-list"
        anchors.fill: parent
        clip: true
        model: queue
        spacing: 0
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
                keyPrefix: "tobbin-group-"
                key: row.sectionKey
                title: row.sectionTitle
                count: row.sectionCount
                collapsed: row.collapsed
                toolTipText: row.collapseToolTip
                embedded: view.embedded
                onToggled: queue.toggleSection(row.sectionKey)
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
                    if (!view.card)
                        item.showWorkerTag = true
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
