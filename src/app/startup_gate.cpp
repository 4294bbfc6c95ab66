/*
 * Takes the window from loading to the tutorial or straight to the home page, as the stored flag
 * decides. Finishing the tutorial stores completion first, then changes the phase; the view's
 * report that home is shown starts the timer that announces it.
 */
#include "app/startup_gate.h"

#include "application/state/settings_controller.h"
#include "data/local/onboarding_local_store.h"
#include "data/local/preference_store.h"
#include "domain/tobbin/tobbin_worker.h"

namespace {

std::shared_ptr<PreferenceStore> &gatePreferences() {
    static std::shared_ptr<PreferenceStore> store;
    return store;
}

}  // namespace

StartupGate::StartupGate(QObject *parent) : QObject(parent) {
    m_announceTimer.setSingleShot(true);
    m_announceTimer.setInterval(kTransitionMs);
    connect(&m_announceTimer, &QTimer::timeout, this, &StartupGate::onboardingCompleted);
}

StartupGate::~StartupGate() = default;

void StartupGate::setPreferences(std::shared_ptr<PreferenceStore> store) { gatePreferences() = std::move(store); }

void StartupGate::setSettings(SettingsController *settings) {
    if (m_settings == settings) return;
    m_settings = settings;
    emit settingsChanged();
}

void StartupGate::classBegin() { resolveOnboarding(); }

void StartupGate::setPhase(Phase phase) {
    if (m_phase == phase) return;
    m_phase = phase;
    emit phaseChanged();
}

QCoro::Task<> StartupGate::resolveOnboarding() {
    // The gate may be destroyed while the store answers; the guard is tested before any member is
    // touched.
    QPointer self(this);
    OnboardingLocalStore store(gatePreferences());
    const bool due = co_await store.shouldShow();
    if (!self) co_return;
    setPhase(due ? Phase::Onboarding : Phase::Home);
}

void StartupGate::setUsagePreference(const QString &name) {
    if (m_settings) m_settings->setTobbinUsagePreference(tobbinUsagePreferenceFromRaw(name));
}

void StartupGate::finishOnboarding() {
    if (m_finishing || m_phase != Phase::Onboarding) return;
    // Set before the write starts and never cleared: the phase is still Onboarding meanwhile, so a
    // second call would store again.
    m_finishing = true;
    storeCompletion();
}

QCoro::Task<> StartupGate::storeCompletion() {
    QPointer self(this);
    OnboardingLocalStore store(gatePreferences());
    co_await store.markCompleted();
    if (!self) co_return;
    // Must precede the phase change, whose handlers may call homeShown at once.
    m_announce = true;
    setPhase(Phase::Home);
}

void StartupGate::homeShown() {
    // False when home came without the tutorial, or on a repeated call.
    if (!m_announce) return;
    m_announce = false;
    m_announceTimer.start();
}
