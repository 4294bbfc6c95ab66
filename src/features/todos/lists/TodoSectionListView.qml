pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// A grouped todo list as the supervisor's queue, recently updated and search draw it, over a
// TodoSectionListModel: by each row's kind, a section header that folds (keys `keyPrefix` +
// "title-" / "collapse-" + the section key) or a todo card, with a divider line above the first
// completed todo of a list without headers. No reordering by drag.
//
// The card is `card` when given, else TodoSummaryCard (with the worker tag when `showWorkerTag`):
// its root gets `rowData` (the row's model object) and `actions` set when it loads, and emits
// opened(todoId). With `namedRows`, todo rows are named "result-" / "done-" + the todo id.
ListView {
    id: view
    property TodoSectionListModel sections
    property string keyPrefix
    property bool embedded: false
    property Component card: null
    property var actions: null
    property bool showWorkerTag: false
    property bool namedRows: false
    // Space under the last row, so it scrolls clear of a floating button.
    property real bottomSpace: 72
    signal openTodo(string todoId)

    clip: true
    model: view.sections
    spacing: 0
    boundsBehavior: Flickable.StopAtBounds
    bottomMargin: view.bottomSpace
    ScrollBar.vertical: ScrollBar {}

    delegate: Item {
        id: row
        required property var model
        required property int rowKind
        required property string rowId
        required property bool firstCompleted
        required property string sectionKey
        required property string sectionTitle
        required property int sectionCount
        required property bool collapsed
        required property string collapseToolTip
        readonly property bool isHeader: rowKind === TodoRowKind.Header
        objectName: view.namedRows && !isHeader ? (rowKind === TodoRowKind.Done ? "done-" : "result-") + rowId : ""
        width: ListView.view.width
        height: isHeader ? header.implicitHeight : cardLoader.y + cardLoader.height + 8

        TodoSectionHeader {
            id: header
            visible: row.isHeader
            width: parent.width
            keyPrefix: view.keyPrefix
            key: row.sectionKey
            title: row.sectionTitle
            count: row.sectionCount
            collapsed: row.collapsed
            toolTipText: row.collapseToolTip
            embedded: view.embedded
            onToggled: view.sections.toggleSection(row.sectionKey)
        }
        Rectangle {
            visible: row.firstCompleted
            x: 4
            y: 12
            width: parent.width - 8
            height: row.firstCompleted ? 1 : 0
            color: AppTheme.outline
        }
        Loader {
            id: cardLoader
            active: !row.isHeader
            y: row.firstCompleted ? 25 : 0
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
                if (!view.card && view.showWorkerTag)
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
