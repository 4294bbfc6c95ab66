import QtQuick

// The update card of the about page. Updates come through the store the app was installed from;
// the desktop has none, so the card takes no space.
Item {
    objectName: "about-update-card"
    implicitHeight: 0
    visible: false
}
