pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui

// An expanded list on the home page as a tile (list layout) or a card (grid), built only while
// `active`: the lifted copy under the pointer during a drag. Forwards the view's signals with the
// view.
Item {
    id: row
    property bool active: true
    property bool asCard: false
    // Whether the view carries the list's key ("list-" or "grid-" and the id); not for a copy.
    property bool keyed: true
    property string listId
    property string title
    property string iconName: "list_alt"
    property color stripColor: AppTheme.accent
    property bool isPrivate: false
    property bool pinned: false
    property bool selected: false
    property int doneCount
    property int totalCount
    property var previewTitles: []
    property bool showPreviews: false
    // The lifted list's place stays dimmed while the drag runs.
    property bool dimmed: false
    signal clicked
    signal menuRequested(Item anchor)
    signal liftRequested(Item view, real x, real y)
    signal liftMoved(Item view, real x, real y)
    signal liftEnded(bool drop)

    readonly property Item view: loader.item as Item
    implicitHeight: view ? view.implicitHeight : 56

    Loader {
        id: loader
        width: row.width
        height: row.asCard ? row.height : implicitHeight
        active: row.active
        // By URL: a component of a bound file cannot be built by a Loader.
        source: row.asCard ? Qt.resolvedUrl("HomeGridCard.qml") : Qt.resolvedUrl("HomeListTile.qml")
        onLoaded: {
            const tile = loader.item as HomeListTile
            const card = loader.item as HomeGridCard
            if (tile) {
                tile.objectName = Qt.binding(() => row.keyed ? "list-" + row.listId : "")
                tile.listId = Qt.binding(() => row.listId)
                tile.title = Qt.binding(() => row.title)
                tile.iconName = Qt.binding(() => row.iconName)
                tile.stripColor = Qt.binding(() => row.stripColor)
                tile.isPrivate = Qt.binding(() => row.isPrivate)
                tile.pinned = Qt.binding(() => row.pinned)
                tile.selected = Qt.binding(() => row.selected)
                tile.doneCount = Qt.binding(() => row.doneCount)
                tile.totalCount = Qt.binding(() => row.totalCount)
                tile.opacity = Qt.binding(() => row.dimmed ? 0.3 : 1)
                tile.draggable = Qt.binding(() => row.keyed)
            } else if (card) {
                card.objectName = Qt.binding(() => row.keyed ? "grid-" + row.listId : "")
                card.listId = Qt.binding(() => row.listId)
                card.title = Qt.binding(() => row.title)
                card.iconName = Qt.binding(() => row.iconName)
                card.stripColor = Qt.binding(() => row.stripColor)
                card.isPrivate = Qt.binding(() => row.isPrivate)
                card.pinned = Qt.binding(() => row.pinned)
                card.doneCount = Qt.binding(() => row.doneCount)
                card.totalCount = Qt.binding(() => row.totalCount)
                card.previewTitles = Qt.binding(() => row.previewTitles)
                card.showPreviews = Qt.binding(() => row.showPreviews)
                card.opacity = Qt.binding(() => row.dimmed ? 0.3 : 1)
                card.draggable = Qt.binding(() => row.keyed)
            }
        }
    }
    Connections {
        target: loader.item
        ignoreUnknownSignals: true
        function onClicked() {
            row.clicked()
        }
        function onMenuRequested(anchor: Item) {
            row.menuRequested(anchor)
        }
        function onLiftRequested(x: real, y: real) {
            row.liftRequested(row.view, x, y)
        }
        function onLiftMoved(x: real, y: real) {
            row.liftMoved(row.view, x, y)
        }
        function onLiftEnded(drop: bool) {
            row.liftEnded(drop)
        }
    }
}
