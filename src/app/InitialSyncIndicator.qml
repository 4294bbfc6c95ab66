import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quillmere.Ui

// The first sync's spinner and what it says, over the layer that holds the window meanwhile.
Column {
    spacing: Metrics.space8
    AppBusyIndicator {
        anchors.horizontalCenter: parent.horizontalCenter
        running: true
        Material.accent: AppTheme.accent
    }
    Label {
        objectName: "initialSyncText"
        text: QuillmereAppState.initialSyncText
        font: AppTheme.titleMedium
        // On the layer that dims the window (black at 0.35 over the page).
        color: AppTheme.readableOn("white", Qt.rgba(0, 0, 0, 0.35))
    }
}
