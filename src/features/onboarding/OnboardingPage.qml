pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmere.Ui

// The four-page tutorial: pictures that move on by themselves every 4 s until the last page, dots,
// and the button that goes on or, on the last page, finishes. Finishing asks how the user means to
// use the supervisor when asksUsage is set.
Page {
    id: page
    objectName: "onboardingPage"

    property alias reduceMotion: tutorial.reduceMotion
    property alias asksUsage: tutorial.asksUsage
    property alias autoAdvanceInterval: tutorial.autoAdvanceInterval
    readonly property alias pageModel: tutorial
    // False: the holder starts the pages' timer itself (pageModel.start()).
    property bool autoStart: true

    // The usage choice ("delegate", "record", or "" for none), before finished().
    signal usageChosen(string name)
    signal finished()

    // Shown again over the pages, it is left with ✕ or Esc; the first start's tutorial has neither.
    function leave() {
        if (page.StackView.view)
            page.StackView.view.pop()
    }
    focus: true
    Keys.onEscapePressed: page.leave()

    background: Rectangle { color: AppTheme.pageBackground }

    AppIconButton {
        objectName: "onboarding-close"
        z: 1
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: Metrics.space4
        visible: page.StackView.view !== null
        iconName: "close"
        iconColor: AppTheme.mutedInk
        toolTipText: L10n.t("commonClose")
        onClicked: page.leave()
    }

    OnboardingPageModel {
        id: tutorial
        onMoveRequested: (index, animated) => pager.moveTo(index, animated)
        onUsageRequested: usageSheet.open()
        onUsageChosen: (name) => page.usageChosen(name)
        onFinished: page.finished()
    }
    Component.onCompleted: if (autoStart) tutorial.start()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Metrics.space12
        spacing: Metrics.space10

        ListView {
            id: pager
            objectName: "onboarding-pager"
            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            boundsBehavior: Flickable.StopAtBounds
            interactive: !tutorial.finishing
            clip: true
            model: 4
            cacheBuffer: width * 4

            function moveTo(index: int, animated: bool) {
                slide.stop()
                if (!animated) {
                    contentX = index * width
                    return
                }
                slide.from = contentX
                slide.to = index * width
                slide.start()
            }

            Timer {
                id: reposition
                interval: 0
                onTriggered: pager.positionViewAtIndex(tutorial.currentPage, ListView.Beginning)
            }
            NumberAnimation {
                id: slide
                target: pager
                property: "contentX"
                duration: 320
                easing.type: Easing.OutCubic
                onFinished: {
                    tutorial.pageChanged(Math.round(pager.contentX / Math.max(1, pager.width)))
                    tutorial.moveFinished()
                }
            }
            onMovementEnded: tutorial.pageChanged(Math.round(contentX / Math.max(1, width)))
            // After a resize the pages have their new width only on the next turn.
            onWidthChanged: reposition.restart()

            delegate: Item {
                id: slot
                required property int index
                objectName: "onboarding-page-" + index
                width: pager.width
                height: pager.height

                // The page's picture: a card with the drawing and its words.
                Rectangle {
                    id: card
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 8, 620)
                    height: Math.min(parent.height - 16, width * 1.05)
                    radius: Metrics.radiusSheet
                    color: AppTheme.cardBackground
                    border.width: 1
                    border.color: AppTheme.outlineVariant

                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: Metrics.space12
                        spacing: Metrics.space6
                        OnboardingIllustration {
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            Layout.minimumHeight: 80
                            page: slot.index
                        }
                        Label {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: L10n.tWith("onboardingPage" + (slot.index + 1) + "Title",
                                             { name: L10n.t("tobbinDefaultName") })
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: AppTheme.headlineMedium
                            color: AppTheme.headingInk
                        }
                        Label {
                            Layout.fillWidth: true
                            Layout.bottomMargin: Metrics.space4
                            horizontalAlignment: Text.AlignHCenter
                            text: L10n.tWith("onboardingPage" + (slot.index + 1) + "Body",
                                             { name: L10n.t("tobbinDefaultName") })
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: AppTheme.bodyLarge
                            color: AppTheme.mutedInk
                        }
                    }
                }
            }
        }

        OnboardingPageDots {
            objectName: "onboarding-dots"
            Layout.alignment: Qt.AlignHCenter
            count: 4
            activeIndex: tutorial.currentPage
        }

        AppFilledButton {
            objectName: "onboarding-primary"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 620
            Layout.preferredHeight: Math.max(52, implicitContentHeight + topPadding + bottomPadding)
            text: tutorial.currentPage === 3 ? L10n.t("onboardingGetStarted") : L10n.t("onboardingContinue")
            onClicked: tutorial.primaryPressed()
        }
    }

    UsagePreferenceSheet {
        id: usageSheet
        onFinished: (value) => tutorial.usageAnswered(value === undefined ? "" : value)
    }
}
