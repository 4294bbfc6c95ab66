#pragma once

#include "application/state/settings_controller.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <memory>

class PreferenceStore;

// What the window shows while the application starts: nothing until the store has answered, the
// tutorial for a user who never finished it, then the home page for good. The view cross-fades
// between the phases over `transitionDuration`.
class StartupGate : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // The current phase.
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    // The cross-fade between phases, in ms.
    Q_PROPERTY(int transitionDuration READ transitionDuration CONSTANT)

public:
    // The desktop never shows the phone splash.
    enum class Phase { Loading, Splash, Onboarding, Home };
    Q_ENUM(Phase)
    static constexpr int kTransitionMs = 450;

    explicit StartupGate(QObject *parent = nullptr);
    ~StartupGate() override;

    // Where every gate reads and writes its flag (main sets the app's store; none: the tutorial is
    // never due).
    static void setPreferences(std::shared_ptr<PreferenceStore> store);

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    Phase phase() const { return m_phase; }
    int transitionDuration() const { return kTransitionMs; }

    // The tutorial's choice: "delegate", "record", or "" for none (skipped or dismissed).
    Q_INVOKABLE void setUsagePreference(const QString &name);
    // Stores completion, shows the home page, and `transitionDuration` after its first frame
    // announces onboardingCompleted. Only once.
    Q_INVOKABLE void finishOnboarding();
    // The view calls this once the home page's first frame is on screen.
    Q_INVOKABLE void homeShown();

    // Decided as the gate is made: when the store answers at once, the home layer the view makes
    // after it starts out shown, instead of a pass over every item of the home page to show it.
    void classBegin() override;
    void componentComplete() override {}

signals:
    void settingsChanged();
    void phaseChanged();
    // The tutorial is done and the home page is in: the root may ask the user to sign in.
    void onboardingCompleted();

private:
    QCoro::Task<> resolveOnboarding();
    QCoro::Task<> storeCompletion();
    void setPhase(Phase phase);

    QPointer<SettingsController> m_settings;
    Phase m_phase = Phase::Loading;
    bool m_finishing = false;
    bool m_announce = false;
    QTimer m_announceTimer;
};
