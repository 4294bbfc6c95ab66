import QtQuick
import Quillmere.Ui
import Quillmere.Onboarding

// The tutorial as the start-up gate shows it. A file of its own, made by URL only when the tutorial
// is due: a start that goes straight home loads none of its types (nor the shapes they draw with).
OnboardingPage {
    id: onboardingLayer
    objectName: "startup-onboarding"
    anchors.fill: parent
    required property StartupGate gate
    required property SettingsController settings
    readonly property bool shown: gate.phase === StartupGate.Onboarding
    Component.onCompleted: if (shown) pageModel.start()
    autoStart: false
    opacity: shown ? 1 : 0
    visible: opacity > 0
    enabled: shown
    Behavior on opacity {
        NumberAnimation { duration: onboardingLayer.gate.transitionDuration; easing.type: onboardingLayer.shown ? Easing.OutCubic : Easing.InCubic }
    }
    onShownChanged: if (shown) pageModel.start()
    reduceMotion: settings ? settings.reduceMotion : false
    asksUsage: true
    onUsageChosen: (name) => gate.setUsagePreference(name)
    onFinished: gate.finishOnboarding()
}
