import QtQuick

// The guest's merge dialog in an item of the window: a popup takes the window's overlay from the
// item it is declared in, which a dialog made on its own would not have.
Item {
    GuestMergeDialog {}
}
