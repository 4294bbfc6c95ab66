import QtQuick
import QtQuick.Controls
import Quillmere.Ui

// The worker settings page over the whole window, for screens that are sheets themselves (the
// todo editor). The page's back action pops it off this sheet's stack, which closes the sheet.
//
//   workerSettings.openPage({ settings, workers, dispatch, services, offerStatusCheck, offerRelease })
FullscreenBottomSheet {
    id: workerSheet
    objectName: "tobbin-worker-settings-sheet"

    function openPage(properties: var) {
        open()
        pages.push("qrc:/Quillmere/Todos/Workers/TobbinSettingsPage.qml", properties)
    }

    onClosed: pages.pop(null)

    StackView {
        id: pages
        parent: workerSheet.frame
        anchors.fill: parent
        initialItem: Item {}
        onDepthChanged: {
            if (pages.depth <= 1 && workerSheet.opened)
                workerSheet.close()
        }
    }
}
