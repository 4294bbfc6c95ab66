pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// A worker's execution logs over the whole window: its agent sessions on the left, the selected
// session's rounds on the right, a splitter between them whose place is kept for the run; on a
// narrow window one of the two at a time.
//
//   TobbinWorkerLogViewer { id: logViewer; workersController: workers }
//   logViewer.openWorker(workerId)   // false for an unknown worker
FullscreenBottomSheet {
    id: viewer
    objectName: "tobbin-log-viewer"

    required property TobbinWorkersController workersController
    readonly property TobbinWorkerLogViewModel logs: vm
    // Each round's folding by its key, so that it survives a reload.
    property var _expanded: ({})
    // Narrower than the split width one pane shows at a time: the selected session's rounds, and
    // behind the back arrow the session list.
    readonly property bool narrow: !vm.showsBothPanes(body.width)
    property bool _atList: false
    readonly property bool showsList: !narrow || _atList || vm.sessions.count === 0
    readonly property bool showsDetail: !narrow || !showsList
    function back() {
        if (viewer.narrow && !viewer.showsList)
            viewer._atList = true
        else
            viewer.close()
    }

    function openWorker(workerId: string): bool {
        _expanded = {}
        _atList = false
        if (!vm.openWorker(workerId))
            return false
        open()
        return true
    }

    onClosed: vm.close()

    TobbinWorkerLogViewModel {
        id: vm
        workersController: viewer.workersController
        onMessage: text => snackBar.show(text)
    }

    Item {
        id: page
        parent: viewer.frame
        anchors.fill: parent

        RowLayout {
            id: header
            x: 8
            width: parent.width - 16
            height: Math.max(Metrics.control3xl, implicitHeight)
            spacing: Metrics.space2
            AppIconButton {
                objectName: "tobbin-log-back"
                iconName: "arrow_back"
                toolTipText: L10n.t("tobbinLogBack")
                onClicked: viewer.back()
            }
            Label {
                objectName: "tobbin-log-title"
                Layout.fillWidth: true
                text: vm.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: AppTheme.appBarTitle
                color: AppTheme.headingInk
            }
            AppIconButton {
                objectName: "tobbin-log-refresh"
                iconName: "refresh"
                toolTipText: L10n.t("tobbinLogRefresh")
                enabled: !vm.loadingSessions
                onClicked: vm.reload()
            }
        }
        Rectangle {
            id: divider
            anchors.top: header.bottom
            width: parent.width
            height: 1
            color: Qt.rgba(AppTheme.outline.r, AppTheme.outline.g, AppTheme.outline.b, 0.45)
        }

        Item {
            id: body
            anchors.top: divider.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            // The session list.
            Item {
                id: listPane
                objectName: "tobbin-log-list-pane"
                visible: viewer.showsList
                width: viewer.narrow ? body.width : vm.clampedPaneWidth(vm.leftPaneWidth, body.width)
                height: parent.height

                AppBusyIndicator {
                    anchors.centerIn: parent
                    visible: vm.loadingSessions
                    running: visible
                }
                Label {
                    objectName: "tobbin-log-no-sessions"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: !vm.loadingSessions && vm.sessions.count === 0
                    text: L10n.t("tobbinLogNoSessions")
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: AppTheme.bodyMedium
                    color: AppTheme.mutedInk
                }
                ListView {
                    id: sessionList
                    objectName: "tobbin-log-sessions"
                    anchors.fill: parent
                    anchors.topMargin: Metrics.space3
                    visible: !vm.loadingSessions && vm.sessions.count > 0
                    clip: true
                    model: vm.sessions
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    delegate: ItemDelegate {
                        id: tile
                        required property int index
                        required property string listId
                        required property string title
                        required property string subtitle
                        required property bool selected
                        objectName: "tobbin-log-session-" + index
                        width: ListView.view.width
                        leftPadding: Metrics.space7
                        rightPadding: Metrics.space5
                        topPadding: Metrics.space4
                        bottomPadding: Metrics.space4
                        highlighted: tile.selected
                        background: Rectangle {
                            color: tile.selected
                                   ? Qt.rgba(AppTheme.accent.r, AppTheme.accent.g, AppTheme.accent.b, 0.12)
                                   : tile.hovered ? Qt.rgba(AppTheme.ink.r, AppTheme.ink.g, AppTheme.ink.b, 0.05)
                                                  : "transparent"
                        }
                        contentItem: ColumnLayout {
                            spacing: Metrics.space1
                            Label {
                                Layout.fillWidth: true
                                text: tile.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: AppTheme.font(14, tile.selected ? Font.Bold : Font.Normal)
                                color: tile.selected ? AppTheme.accent : AppTheme.ink
                            }
                            Label {
                                Layout.fillWidth: true
                                text: tile.subtitle
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: AppTheme.font(12)
                                color: AppTheme.mutedInk
                            }
                        }
                        onClicked: {
                            vm.selectSession(tile.index)
                            viewer._atList = false
                        }
                    }
                }
            }

            TobbinWorkerLogSplitter {
                id: splitter
                objectName: "tobbin-log-splitter"
                visible: !viewer.narrow
                x: listPane.width
                height: parent.height
                width: 8
                onDragged: dx => vm.dragSplitter(dx, body.width)
            }

            // The selected session.
            Item {
                id: detail
                objectName: "tobbin-log-detail"
                visible: viewer.showsDetail
                x: viewer.narrow ? 0 : splitter.x + splitter.width
                width: body.width - x
                height: parent.height

                AppBusyIndicator {
                    anchors.centerIn: parent
                    visible: vm.detailState === "loading"
                    running: visible
                }
                Label {
                    objectName: "tobbin-log-detail-text"
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 48, 520)
                    visible: vm.detailState === "error" || vm.detailState === "empty" || vm.detailState === "hint"
                    text: vm.detailState === "error" ? vm.errorText
                        : vm.detailState === "empty" ? L10n.t("tobbinLogDetailEmpty")
                        : L10n.t("tobbinLogSelectHint")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: AppTheme.bodyMedium
                    color: vm.detailState === "error" ? AppTheme.warning : AppTheme.mutedInk
                }

                ColumnLayout {
                    anchors.fill: parent
                    visible: vm.detailState === "rounds"
                    spacing: 0

                    ProgressBar {
                        id: roundsProgress
                        Layout.fillWidth: true
                        Layout.preferredHeight: 2
                        indeterminate: true
                        visible: vm.loadingRounds
                        // A segment sliding along the track by an ordinary animation, which the
                        // window steps at the display's rate: the style's own asks for a frame as
                        // each is shown, as its busy spinner does (see AppBusyIndicator).
                        contentItem: Item {
                            implicitHeight: 2
                            clip: true
                            Rectangle {
                                width: roundsProgress.availableWidth / 3
                                height: parent.height
                                color: AppTheme.accent
                                NumberAnimation on x {
                                    from: -roundsProgress.availableWidth / 3
                                    to: roundsProgress.availableWidth
                                    duration: 1200
                                    loops: Animation.Infinite
                                    running: roundsProgress.visible
                                }
                            }
                        }
                    }
                    // The caption over the Open Session button on a narrow pane.
                    GridLayout {
                        id: captionRow
                        columns: width - openSession.implicitWidth - columnSpacing < 120 ? 1 : 2
                        columnSpacing: Metrics.space4
                        Layout.fillWidth: true
                        Layout.leftMargin: Metrics.space8
                        Layout.rightMargin: Metrics.space6
                        Layout.topMargin: Metrics.space4
                        Label {
                            objectName: "tobbin-log-caption"
                            Layout.fillWidth: true
                            text: vm.metaCaption
                            textFormat: Text.PlainText
                            // A log's file name is one long word.
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                            font: AppTheme.font(12)
                            color: AppTheme.mutedInk
                        }
                        AppTextButton {
                            id: openSession
                            objectName: "tobbin-log-open-session"
                            // A fixed-width button would hold the whole pane at its width: on a
                            // narrow pane it shrinks and its label wraps instead.
                            Layout.fillWidth: true
                            Layout.maximumWidth: implicitWidth
                            enabled: vm.canOpenSession && !vm.openingConsole
                            text: L10n.t("tobbinLogOpenSession")
                            contentItem: RowLayout {
                                spacing: Metrics.space3
                                Item {
                                    implicitWidth: 18
                                    implicitHeight: 18
                                    MaterialIcon {
                                        anchors.centerIn: parent
                                        visible: !vm.openingConsole
                                        name: "terminal"
                                        size: Metrics.iconMd
                                        color: vm.canOpenSession ? AppTheme.accent : AppTheme.mutedInk
                                    }
                                    AppBusyIndicator {
                                        anchors.centerIn: parent
                                        visible: vm.openingConsole
                                        running: visible
                                        width: 14
                                        height: 14
                                        padding: 0
                                    }
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: L10n.t("tobbinLogOpenSession")
                                    wrapMode: Text.Wrap
                                    font: AppTheme.labelLarge
                                    color: vm.canOpenSession && !vm.openingConsole ? AppTheme.accent
                                                                                   : AppTheme.mutedInk
                                }
                            }
                            onClicked: vm.openSessionConsole()
                        }
                    }
                    ListView {
                        id: roundList
                        objectName: "tobbin-log-rounds"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        spacing: Metrics.space6
                        topMargin: 8
                        bottomMargin: 24
                        model: vm.rounds
                        boundsBehavior: Flickable.StopAtBounds
                        ScrollBar.vertical: ScrollBar {}
                        delegate: TobbinWorkerLogRound {
                            id: round
                            required property int index
                            required property string roundKey
                            required property bool initiallyExpanded
                            // Read only while unfolded: a folded round takes no copy of its text.
                            required property var model
                            objectName: "tobbin-log-round-" + index
                            transcript: round.expanded ? round.model.transcript : ""
                            x: 16
                            width: ListView.view.width - 32
                            textMaxHeight: Math.max(240, ListView.view.height - 80)
                            expanded: viewer._expanded[round.roundKey] !== undefined
                                      ? viewer._expanded[round.roundKey] : round.initiallyExpanded
                            onToggled: {
                                const next = Object.assign({}, viewer._expanded)
                                next[round.roundKey] = !round.expanded
                                viewer._expanded = next
                            }
                        }
                    }
                }
            }
        }

        AppSnackBar {
            id: snackBar
            objectName: "tobbin-log-snackbar"
        }
    }
}
