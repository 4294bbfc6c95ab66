import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Todos.Supervisor

// The compact card the queue, recently-updated and search views show when their host gives no
// card of its own: title, the supervisor's summary line, the worker tag on the queue, and the
// supervisor actions the row offers. `rowData` is the row's model object (the todo roles and
// the view's own roles); `actions` a TobbinTaskActions (none: no supervisor actions).
AppCard {
    id: card
    property var rowData: null
    property var actions: null
    property bool showWorkerTag: false
    signal opened(string todoId)

    readonly property string todoId: rowData ? rowData.id : ""
    readonly property bool supervisorTodo: rowData !== null && rowData.isTobbinTask === true
    readonly property string executionStatus: rowData && rowData.tobbinExecutionStatus ? rowData.tobbinExecutionStatus : ""
    readonly property bool running: executionStatus === "running"
    readonly property bool canResume: supervisorTodo && rowData.tobbinPaused === true && !running
    readonly property bool canStop: rowData !== null && rowData.canStopQueue === true
    // An interrupt already asked for and not yet answered is not asked for again.
    readonly property bool canInterrupt: supervisorTodo && running && rowData.tagInterruptPending !== true
    readonly property bool canQueue: supervisorTodo && actions !== null && actions.canQueue
                                     && rowData.completed !== true
                                     && (executionStatus === "" || executionStatus === "waiting")

    objectName: "todo-card-" + todoId
    implicitHeight: Math.max(64, column.implicitHeight + 20)
    opacity: rowData && rowData.dimmed === true ? 0.55 : 1

    TapHandler {
        onTapped: card.opened(card.todoId)
    }
    HoverHandler {
        id: hover
    }
    color: hover.hovered ? Qt.tint(AppTheme.cardBackground, Qt.rgba(AppTheme.accent.r, AppTheme.accent.g,
                                                                    AppTheme.accent.b, 0.05))
                         : AppTheme.cardBackground

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: Metrics.space8
        anchors.rightMargin: Metrics.space6
        spacing: Metrics.space3
        RowLayout {
            Layout.fillWidth: true
            spacing: Metrics.space4
            Label {
                objectName: "todo-card-title-" + card.todoId
                Layout.fillWidth: true
                text: card.rowData ? card.rowData.title : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: AppTheme.bodyLarge
                color: AppTheme.ink
            }
            TobbinWorkerTag {
                visible: card.showWorkerTag
                todoId: card.todoId
                assigned: card.rowData !== null && card.rowData.tagAssigned === true
                label: card.rowData && card.rowData.tagText ? card.rowData.tagText : ""
                online: card.rowData !== null && card.rowData.tagOnline === true
                unavailable: card.rowData !== null && card.rowData.tagUnavailable === true
                interruptPending: card.rowData !== null && card.rowData.tagInterruptPending === true
                toolTipText: card.rowData && card.rowData.tagToolTip ? card.rowData.tagToolTip : ""
                onClicked: {
                    if (card.actions)
                        card.actions.reassign(card.todoId)
                }
            }
        }
        Label {
            Layout.fillWidth: true
            visible: text !== ""
            text: card.supervisorTodo && card.rowData.tobbinExecutionSummary ? L10n.stored(card.rowData.tobbinExecutionSummary) : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font: AppTheme.bodySmall
            color: AppTheme.mutedInk
        }
        Flow {
            Layout.fillWidth: true
            Layout.leftMargin: -8
            spacing: Metrics.space2
            visible: card.actions !== null && (card.canQueue || card.canStop || card.running || card.canResume)
            AppTextButton {
                implicitHeight: Math.max(Metrics.controlMd, implicitContentHeight + topPadding + bottomPadding)
                topPadding: Metrics.space2
                bottomPadding: Metrics.space2
                topInset: 0
                bottomInset: 0
                objectName: "todo-card-queue-" + card.todoId
                visible: card.canQueue
                text: L10n.t("queueActionQueue")
                onClicked: card.actions.queue(card.todoId)
            }
            AppTextButton {
                implicitHeight: Math.max(Metrics.controlMd, implicitContentHeight + topPadding + bottomPadding)
                topPadding: Metrics.space2
                bottomPadding: Metrics.space2
                topInset: 0
                bottomInset: 0
                objectName: "todo-card-stop-" + card.todoId
                visible: card.actions !== null && card.canStop
                text: L10n.t("queueActionStop")
                onClicked: card.actions.stop(card.todoId)
            }
            AppTextButton {
                implicitHeight: Math.max(Metrics.controlMd, implicitContentHeight + topPadding + bottomPadding)
                topPadding: Metrics.space2
                bottomPadding: Metrics.space2
                topInset: 0
                bottomInset: 0
                objectName: "todo-card-steer-" + card.todoId
                visible: card.actions !== null && card.supervisorTodo && card.running && card.actions.canSteer
                text: L10n.t("queueActionSteer")
                onClicked: card.actions.steer(card.todoId)
            }
            AppTextButton {
                implicitHeight: Math.max(Metrics.controlMd, implicitContentHeight + topPadding + bottomPadding)
                topPadding: Metrics.space2
                bottomPadding: Metrics.space2
                topInset: 0
                bottomInset: 0
                objectName: "todo-card-interrupt-" + card.todoId
                visible: card.actions !== null && card.canInterrupt
                text: L10n.t("queueActionInterrupt")
                onClicked: card.actions.interrupt(card.todoId)
            }
            AppTextButton {
                implicitHeight: Math.max(Metrics.controlMd, implicitContentHeight + topPadding + bottomPadding)
                topPadding: Metrics.space2
                bottomPadding: Metrics.space2
                topInset: 0
                bottomInset: 0
                objectName: "todo-card-resume-" + card.todoId
                visible: card.actions !== null && card.canResume
                text: L10n.t("queueContinue")
                onClicked: card.actions.resume(card.todoId, true)
            }
            AppTextButton {
                implicitHeight: Math.max(Metrics.controlMd, implicitContentHeight + topPadding + bottomPadding)
                topPadding: Metrics.space2
                bottomPadding: Metrics.space2
                topInset: 0
                bottomInset: 0
                objectName: "todo-card-requeue-" + card.todoId
                visible: card.actions !== null && card.canResume
                text: L10n.t("queueRequeue")
                onClicked: card.actions.resume(card.todoId, false)
            }
        }
    }
}
