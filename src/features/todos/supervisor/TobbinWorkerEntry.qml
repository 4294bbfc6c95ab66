import QtQuick
import Quillmere.Ui

// The app-bar entry of the supervisor's list to the worker settings page: a devices icon with a
// dot (accent while some worker is online) and a tooltip that says how many are.
AppIconButton {
    id: entry
    property TobbinTaskActionsViewModel actionsModel

    objectName: "tobbin-worker-entry"
    iconName: "devices"
    toolTipText: actionsModel ? actionsModel.workerEntryToolTip : ""

    Rectangle {
        objectName: "tobbin-worker-entry-dot"
        readonly property bool online: entry.actionsModel !== null && entry.actionsModel.availableWorkerCount > 0
        width: 8
        height: 8
        radius: Metrics.radiusXs
        x: entry.width - width - 10
        y: 10
        color: online ? AppTheme.accent : AppTheme.mutedInk
        border.width: 1
        border.color: AppTheme.pageBackground
    }
}
