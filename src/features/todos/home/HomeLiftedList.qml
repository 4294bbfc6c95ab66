pragma ComponentBehavior: Bound
import QtQuick

// The copy of a lifted list that follows the pointer during a drag: a tile, or a card in the grid
// layout, built while `active` from `entry`, the lifted tile's or card's own properties at the
// lift (the list itself may change under the drag).
Item {
    id: copy
    property bool active: false
    property bool asCard: false
    property var entry: ({})

    enabled: false
    Loader {
        id: loader
        anchors.fill: parent
        readonly property bool wanted: copy.active
        // By URL: a component of a bound file cannot be built by a Loader, and a tile's required
        // properties are set as it is built.
        onWantedChanged: {
            if (wanted)
                setSource(copy.asCard ? Qt.resolvedUrl("HomeGridCard.qml") : Qt.resolvedUrl("HomeListTile.qml"),
                          copy.entry)
            else
                source = ""
        }
    }
}
