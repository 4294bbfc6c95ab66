pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// A grouped todo list as the supervisor's queue, recently updated and search draw it, over a
// TodoSectionListModel: by each row's kind, a section header that folds (keys `keyPrefix` +
// "title-" / "collapse-" + the section key) or the list page's todo card (TodoRowCard, wired to
// `actions`), with a divider line above the first completed todo of a list without headers. No
// reordering by drag. With `showWorkerTag` each card carries the queue's worker tag; without
// `showMenu` the cards have no menu button; with `namedRows`, todo rows are named "result-" /
// "done-" + the todo id.
ListView {
    id: view
    property TodoSectionListModel sections
    property string keyPrefix
    property bool embedded: false
    property TodoCardActions actions: null
    property bool showWorkerTag: false
    property bool showMenu: true
    property bool namedRows: false
    // Space under the last row, so it scrolls clear of a floating button.
    property real bottomSpace: 72

    clip: true
    model: view.sections
    // A row scrolled away, or dropped by the search's next keystroke, waits to show another row
    // instead of being built again: a keystroke that changes the results moves rows between todos.
    reuseItems: true
    spacing: 0
    boundsBehavior: Flickable.StopAtBounds
    bottomMargin: view.bottomSpace
    ScrollBar.vertical: ScrollBar { id: scrollBar }
    // While the list scrolls, the rows end before the scroll bar: it never covers a card's
    // trailing tag and menu button.
    readonly property real scrollGutter: scrollBar.size < 1 ? scrollBar.width : 0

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
        width: ListView.view.width - view.scrollGutter
        height: isHeader ? (view.embedded ? 36 : 48) : (firstCompleted ? 25 : 0) + (row.model.cardHeight || 72)

        Rectangle {
            visible: row.firstCompleted
            x: 4
            y: 12
            width: parent.width - 8
            height: row.firstCompleted ? 1 : 0
            color: AppTheme.outline
        }
        // The row's own part, by its kind: a section header or a todo's card; a header row builds no
        // card. By their URLs: a component of this (bound) file cannot be built inside a list's
        // delegate. A card has its row before it completes, so that it lays its texts out once.
        readonly property string partUrl: isHeader ? "qrc:/Quillmere/Todos/Lists/TodoSectionHeader.qml"
                                          : "qrc:/Quillmere/Todos/Lists/TodoRowCard.qml"
        property string loadedPart
        function loadPart() {
            if (row.loadedPart === row.partUrl)
                return
            row.loadedPart = row.partUrl
            if (row.isHeader)
                partLoader.setSource(row.partUrl)
            else
                partLoader.setSource(row.partUrl, { rowData: row.model, actions: view.actions,
                                                    showWorkerTag: view.showWorkerTag, showMenu: view.showMenu })
        }
        onPartUrlChanged: row.loadPart()
        Component.onCompleted: row.loadPart()
        // A row waiting to be reused is hidden (the view only stops drawing it).
        readonly property TodoRowCard card: partLoader.item as TodoRowCard
        ListView.onPooled: {
            row.card?.leaveTodo()
            row.visible = false
        }
        ListView.onReused: {
            row.visible = true
            row.card?.showTodo()
        }
        Loader {
            id: partLoader
            y: row.isHeader || !row.firstCompleted ? 0 : 25
            width: parent.width
            height: row.isHeader ? parent.height : row.model.cardHeight || 72
            onLoaded: {
                const card = partLoader.item as TodoRowCard
                if (card) {
                    card.actions = Qt.binding(() => view.actions)
                    card.showWorkerTag = Qt.binding(() => view.showWorkerTag)
                    card.showMenu = Qt.binding(() => view.showMenu)
                    return
                }
                const header = partLoader.item as TodoSectionHeader
                header.keyPrefix = Qt.binding(() => view.keyPrefix)
                header.key = Qt.binding(() => row.sectionKey)
                header.title = Qt.binding(() => row.sectionTitle)
                header.count = Qt.binding(() => row.sectionCount)
                header.collapsed = Qt.binding(() => row.collapsed)
                header.toolTipText = Qt.binding(() => row.collapseToolTip)
                header.embedded = Qt.binding(() => view.embedded)
                header.toggled.connect(() => view.sections.toggleSection(row.sectionKey))
            }
        }
    }
}
