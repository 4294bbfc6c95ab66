pragma ComponentBehavior: Bound
import QtQuick
import Quillmere.Ui

// Holds the home content (its children) until start-up has decided: nothing while the store
// answers, the tutorial the first time, then the home page, cross-fading 450 ms between them.
Item {
    id: view
    objectName: "startupGate"

    required property SettingsController settings
    default property alias home: homeLayer.data
    readonly property alias gate: gate

    // The tutorial is done and the home page is in.
    signal onboardingCompleted()

    StartupGate {
        id: gate
        settings: view.settings
        onOnboardingCompleted: view.onboardingCompleted()
    }

    Item {
        id: homeLayer
        objectName: "startup-home"
        anchors.fill: parent
        readonly property bool shown: gate.phase === StartupGate.Home
        opacity: shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            NumberAnimation { duration: gate.transitionDuration; easing.type: homeLayer.shown ? Easing.OutCubic : Easing.InCubic }
        }
        onShownChanged: if (shown) frameWatch.armed = true
        Component.onCompleted: if (shown) frameWatch.armed = true
    }

    // The home page's first frame is on screen: the gate's announcement waits from there.
    Connections {
        id: frameWatch
        property bool armed: false
        target: view.Window.window
        enabled: armed
        function onFrameSwapped() {
            frameWatch.armed = false
            gate.homeShown()
        }
    }

    // Made only when the tutorial is due: a start that goes straight home never builds it. Once
    // made it stays for the run.
    readonly property bool onboardingDue: gate.phase === StartupGate.Onboarding
    property Item onboarding: null
    function makeOnboardingWhenDue() {
        if (!view.onboardingDue || view.onboarding)
            return
        const component = Qt.createComponent("StartupOnboardingLayer.qml")
        view.onboarding = component.createObject(view, {gate: gate, settings: view.settings})
        if (!view.onboarding)
            console.warn(component.errorString())
    }
    onOnboardingDueChanged: makeOnboardingWhenDue()
    Component.onCompleted: makeOnboardingWhenDue()
}
