pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui
import Quillmere.Settings

// The supervisor's worker settings, pushed on a StackView. Needs `settings` and `workers` (and
// `account`, without which nobody counts as signed in); the root's operations come from `dispatch` (QuillmereAppState.tobbinActions): its status check of one
// worker, its delete (which first takes the worker's queued tasks off it) and its release of the
// worker's queued tasks. The todo editor's opener offers neither the status check nor the release
// (offerStatusCheck, offerRelease false). A worker's logs open through `services` (the root's
// screen services), without which the menu offers no logs.
// The answers go to the page's own functions: none arrives once the page has gone.
Page {
    id: page
    objectName: "tobbinSettingsPage"
    required property SettingsController settings
    property AccountController account
    required property TobbinWorkersController workers
    property TobbinActions dispatch: null
    property ScreenServices services: null
    property bool offerStatusCheck: true
    property bool offerRelease: true

    property bool alive: true
    Component.onDestruction: alive = false

    function showMessage(text: string) {
        if (text !== "")
            snackBar.show(text)
    }
    function openWorkerEditor(workerId: string) {
        editor.addingWorker = workerId === ""
        editor.openFor(workerId)
    }
    function runStatusCheck(workerId: string) {
        if (vm.canCheckStatus)
            page.dispatch.checkStatus(workerId).then(page.sayStatus)
    }
    function sayStatus(answer: var) {
        showMessage(vm.statusCheckMessage(answer.workerId, answer.ran === true, answer.failure ? String(answer.failure) : ""))
    }
    function confirmDeleteWorker(workerId: string) {
        deleteDialog.workerId = workerId
        deleteDialog.text = vm.deleteQuestion(workerId)
        deleteDialog.open()
    }
    function releaseWorkerTasks(workerId: string, workerName: string) {
        if (vm.canReleaseTasks)
            page.dispatch.releaseTasks(workerId).then(page.sayReleased.bind(page, workerName))
    }
    function sayReleased(workerName: string, answer: var) {
        showMessage(vm.releasedMessage(workerName, Number(answer.released), String(answer.failure || "")))
    }
    function sayDeleteAnswer(answer: var) {
        showMessage(vm.deleteAnswerMessage(String(answer.refusal || ""), String(answer.failure || "")))
    }
    function openDesktopGuide() {
        if (page.StackView.view)
            page.StackView.view.push(guidePage, { title: L10n.t("tobbinGuidePageTitle"), address: vm.guideUrl })
    }
    function runMenuEntry(key: string, workerId: string, workerName: string) {
        switch (key) {
        case "viewLogs":
            if (page.services)
                page.services.openWorkerLogs(workerId)
            break
        case "openChecks":
            checksSheet.showTobbinWorkerChecks(workerId)
            break
        case "launch":
            vm.launch(workerId)
            break
        case "releaseTasks":
            page.releaseWorkerTasks(workerId, workerName)
            break
        case "delete":
            page.confirmDeleteWorker(workerId)
            break
        }
    }

    title: vm.title
    background: Rectangle { color: AppTheme.pageBackground }

    TobbinSettingsPageViewModel {
        id: vm
        objectName: "tobbin-settings-vm"
        settings: page.settings
        account: page.account
        workersController: page.workers
        canCheckStatus: page.dispatch !== null && page.offerStatusCheck
        canReleaseTasks: page.dispatch !== null && page.offerRelease
        canViewLogs: page.services !== null
        onMessageRequested: text => page.showMessage(text)
    }
    TobbinSetupGuideViewModel {
        id: guide
        settings: page.settings
        workers: page.workers
    }
    // The setup question, at most once per visit, once the page is shown.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            if (guide.takeQuestion())
                setupQuestion.open()
        }
    }

    Component {
        id: guidePage
        AboutWebPage {}
    }

    header: AppTopBar {
        title: page.title
        showBack: page.StackView.view !== null && page.StackView.index > 0
        onBackRequested: page.StackView.view.pop()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TobbinSetupGuideBanner {
            Layout.fillWidth: true
            guide: guide
        }

        Flickable {
            id: flick
            objectName: "tobbin-settings-scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentHeight: column.implicitHeight + 32
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: column
                // A centred column at most 720 wide, 16 from the edges on narrow windows.
                x: Math.max(16, (flick.width - 720) / 2)
                y: 16
                width: flick.width - 2 * x
                spacing: 0

                TobbinIntroTipsCard {
                    Layout.fillWidth: true
                    Layout.bottomMargin: visible ? 14 : 0
                    guide: guide
                }

                SettingsSectionCard {
                    Layout.fillWidth: true
                    title: L10n.t("tobbinSettingsWorkersTitle")

                    Text {
                        Layout.fillWidth: true
                        text: L10n.t("tobbinSettingsWorkersHint")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.settingsHintFont
                        color: AppTheme.mutedInk
                    }
                    Text {
                        objectName: "tobbin-no-workers"
                        Layout.fillWidth: true
                        Layout.topMargin: Metrics.space6
                        visible: vm.workers.count === 0
                        text: L10n.t("tobbinSettingsNoWorkers")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: AppTheme.bodyMedium
                        color: AppTheme.ink
                    }
                    Repeater {
                        model: vm.workers
                        delegate: TobbinWorkerCard {
                            id: workerCard
                            required property string id
                            workerId: id
                            Layout.fillWidth: true
                            Layout.topMargin: Metrics.space4
                            onEditRequested: page.openWorkerEditor(workerCard.workerId)
                            onChecksRequested: checksSheet.showTobbinWorkerChecks(workerCard.workerId)
                            onLaunchRequested: vm.launch(workerCard.workerId)
                            onStatusCheckRequested: page.runStatusCheck(workerCard.workerId)
                            onMenuChosen: key => page.runMenuEntry(key, workerCard.workerId, workerCard.name)
                        }
                    }
                    AppFilledButton {
                        objectName: "tobbin-add-worker"
                        Layout.topMargin: Metrics.space6
                        text: L10n.t("tobbinSettingsAddWorker")
                        icon.source: ""
                        onClicked: page.openWorkerEditor("")
                        contentItem: Row {
                            spacing: Metrics.space3
                            MaterialIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "add"
                                size: Metrics.iconLg
                                color: AppTheme.onHighlight
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: L10n.t("tobbinSettingsAddWorker")
                                textFormat: Text.PlainText
                                font: AppTheme.labelLarge
                                color: AppTheme.onHighlight
                            }
                        }
                    }
                }

                SettingsSectionCard {
                    Layout.fillWidth: true

                    SettingsListTile {
                        objectName: "tobbin-name-tile"
                        title: vm.tobbinName
                        subtitle: L10n.t("tobbinSettingsNameSubtitle")
                        onClicked: nameDialog.openDialog()
                        MaterialIcon { name: "edit"; size: 20; color: AppTheme.mutedInk }
                    }
                    SettingsListTile {
                        title: L10n.t("tobbinSettingsMutterings")
                        subtitle: vm.mutteringsSubtitle
                        onClicked: vm.setMutteringsEnabled(!vm.mutteringsEnabled)
                        Switch {
                            objectName: "tobbin-mutterings-toggle"
                            checked: vm.mutteringsEnabled
                            onToggled: vm.setMutteringsEnabled(checked)
                        }
                    }
                }
            }
        }
    }

    AppSnackBar {
        id: snackBar
        objectName: "tobbin-settings-snackbar"
    }

    TobbinWorkerEditorDialog {
        id: editor
        property bool addingWorker: false
        settings: page.settings
        workers: page.workers
        onFinished: workerId => {
            if (page.alive !== true || workerId === "" || !editor.addingWorker)
                return
            if (vm.offersLaunchAfterCreate(workerId)) {
                launchOffer.workerId = workerId
                launchOffer.text = vm.launchOfferText()
                launchOffer.open()
            }
        }
    }
    TobbinNameDialog {
        id: nameDialog
        page: vm
    }
    TobbinWorkerChecksSheet {
        id: checksSheet
        workers: page.workers
        onActionChosen: (key, workerId) => {
            switch (key) {
            case "chooseWorkspace":
                page.openWorkerEditor(workerId)
                break
            case "launch":
                vm.launch(workerId)
                break
            case "refreshStatus":
                if (vm.canRefreshWorker(workerId))
                    page.runStatusCheck(workerId)
                break
            case "openAgentGuide":
                page.openDesktopGuide()
                break
            }
        }
    }
    ConfirmDialog {
        id: launchOffer
        objectName: "tobbin-launch-offer"
        property string workerId: ""
        title: L10n.t("tobbinLaunchOfferTitle")
        cancelText: L10n.t("tobbinLaunchOfferLater")
        cancelObjectName: "tobbin-launch-offer-later"
        confirmText: L10n.t("tobbinLaunchOfferStart")
        confirmObjectName: "tobbin-launch-offer-start"
        onAnswered: yes => {
            if (page.alive !== true)
                return
            if (yes)
                vm.launch(launchOffer.workerId)
            else
                page.showMessage(L10n.t("tobbinLaunchDeclined"))
        }
    }
    ConfirmDialog {
        id: deleteDialog
        objectName: "tobbin-delete-worker"
        property string workerId: ""
        title: L10n.t("tobbinDeleteWorkerTitle")
        confirmText: L10n.t("tobbinDeleteWorkerConfirm")
        confirmObjectName: "tobbin-delete-worker-confirm"
        onAnswered: yes => {
            if (!yes)
                return
            const id = deleteDialog.workerId
            if (page.dispatch)
                page.dispatch.deleteWorker(id).then(page.sayDeleteAnswer)
            else
                vm.deleteWithoutRoot(id)
        }
    }
    ConfirmDialog {
        id: setupQuestion
        objectName: "worker-setup-tips"
        title: L10n.t("tobbinSetupAskTitle")
        text: L10n.t("tobbinSetupAskText")
        cancelText: L10n.t("tobbinSetupAskLater")
        cancelObjectName: "worker-setup-tips-no"
        confirmText: L10n.t("tobbinSetupAskYes")
        confirmObjectName: "worker-setup-tips-yes"
        onAnswered: yes => {
            if (page.alive === true)
                guide.answer(yes)
        }
    }
}
