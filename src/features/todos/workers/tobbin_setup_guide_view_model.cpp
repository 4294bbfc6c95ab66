/*
 * Works out what the setup guide's banner and the intro card show, asking the settings and workers
 * controllers afresh at each read instead of caching a step or text. The object itself holds just
 * the flags of the current visit, while lasting choices are written to the settings. Because
 * nothing is cached, a change in a followed controller or in a flag that the getters read has to
 * end in guideChanged or introChanged, or QML bindings would keep showing the old state.
 */
#include "features/todos/workers/tobbin_setup_guide_view_model.h"

#include "application/state/settings_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

namespace {
using l10n::texts;
}  // namespace

void TobbinSetupGuideViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    // Stopped before the swap because null settings skip the follow below, and the old controller
    // would otherwise keep triggering the lambda.
    m_settingsFollower.stop();
    m_settings = settings;
    if (settings) {
        m_settingsFollower.follow(
            settings,
            {&SettingsController::hideTobbinIntroTipsChanged, &SettingsController::workerSetupPromptAnsweredChanged,
             &SettingsController::tobbinNameChanged, &SettingsController::languageChanged},
            this, [this] {
                emit guideChanged();
                emit introChanged();
            });
    }
    emit settingsChanged();
    emit guideChanged();
    emit introChanged();
}

QString TobbinSetupGuideViewModel::step() const {
    if (!m_workers) return QStringLiteral("addWorker");
    // The order decides: one available worker settles it, even beside an enabled one that lacks a
    // workspace. With a single enabled worker that has a workspace but is not available, both
    // later tests fail and the step is "start".
    if (!m_workers->availableTobbinWorkers().isEmpty()) return QStringLiteral("connected");
    const QList<TobbinWorker> &workers = m_workers->tobbinWorkers();
    const bool enabledWithoutWorkspace = std::any_of(
        workers.cbegin(), workers.cend(), [](const TobbinWorker &w) { return w.enabled && !w.hasLocalWorkspace(); });
    // any_of is false for an empty list, so emptiness needs its own test.
    if (workers.isEmpty() || enabledWithoutWorkspace) return QStringLiteral("addWorker");
    return QStringLiteral("start");
}

QString TobbinSetupGuideViewModel::stepTitle() const {
    const QString s = step();
    if (s == QStringLiteral("connected")) return texts().text(QStringLiteral("tobbinGuideConnectedTitle"));
    if (s == QStringLiteral("addWorker")) return texts().text(QStringLiteral("tobbinGuideAddTitle"));
    return texts().text(QStringLiteral("tobbinGuideStartTitle"));
}

QString TobbinSetupGuideViewModel::stepText() const {
    const QString s = step();
    if (s == QStringLiteral("connected")) return texts().text(QStringLiteral("tobbinGuideConnectedText"));
    if (s == QStringLiteral("addWorker")) return texts().text(QStringLiteral("tobbinGuideAddText"));
    return texts().text(QStringLiteral("tobbinGuideStartText"));
}

bool TobbinSetupGuideViewModel::takeQuestion() {
    // Refusals leave m_asked unset, so a call made before the settings arrive does not use up the
    // visit's question.
    if (m_asked || !m_settings) return false;
    if (m_settings->workerSetupPromptAnswered() || (m_workers && !m_workers->availableTobbinWorkers().isEmpty()))
        return false;
    m_asked = true;
    return true;
}

void TobbinSetupGuideViewModel::answer(bool yes) {
    // Without settings the answer cannot be stored, and a yes does not start guiding either.
    if (!m_settings) return;
    m_settings->setWorkerSetupPromptAnswered();
    if (yes && !m_guiding) {
        m_guiding = true;
        emit guideChanged();
    }
}

void TobbinSetupGuideViewModel::exitGuide() {
    if (!m_guiding) return;
    m_guiding = false;
    emit guideChanged();
}

bool TobbinSetupGuideViewModel::introTipsShown() const {
    return !m_introDismissed && m_settings && !m_settings->hideTobbinIntroTips();
}

void TobbinSetupGuideViewModel::setDontShowIntroAgain(bool value) {
    if (value == m_dontShowIntroAgain) return;
    m_dontShowIntroAgain = value;
    emit introChanged();
}

QString TobbinSetupGuideViewModel::introWhoTitle() const {
    const QString name = m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
    return texts().text(QStringLiteral("tobbinIntroWhoTitle"), {{QStringLiteral("name"), name}});
}

void TobbinSetupGuideViewModel::dismissIntroTips() {
    if (m_dontShowIntroAgain && m_settings) m_settings->setHideTobbinIntroTips();
    m_introDismissed = true;
    // With the box unticked nothing is written to the settings, so this signal alone tells
    // bindings that the card is hidden.
    emit introChanged();
}

void TobbinSetupGuideViewModel::setWorkers(TobbinWorkersController *workers) {
    if (workers == m_workers) return;
    m_workers = workers;
    m_workersFollower.follow<TobbinWorkersController>(
        workers, {&TobbinWorkersController::tobbinWorkersChanged, &TobbinWorkersController::tobbinWorkerStatusChanged},
        this, [this] {
            emit guideChanged();
            emit introChanged();
        });
    emit guideChanged();
    emit introChanged();
    emit workersChanged();
}
