/*
 * Holds the draft of one worker while its editor dialog is open and passes it to the workers
 * controller on save. start() fills or resets the draft when the dialog opens; the setters then
 * change it and emit stateChanged, which refreshes the bound properties together. A folder pick
 * runs as a coroutine and reports back through takePickedFolder(), where the session counter
 * raised by start() and stop() decides whether its answer still counts. save() checks the folder
 * of an enabled worker itself, leaves the rest to the controller, and ends in closed() or an error
 * text.
 */
#include "features/todos/workers/tobbin_worker_editor_view_model.h"

#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "features/todos/workers/tobbin_desktop_seams.h"
#include "features/todos/workers/tobbin_worker_status_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "l10n/localized_app_error.h"
#include "platform/desktop_execution/tobbin_workspace_access.h"

namespace {
using l10n::texts;
}  // namespace

TobbinWorkerEditorViewModel::TobbinWorkerEditorViewModel(QObject *parent) : QObject(parent), m_clock(Clock::system()) {
    // The title and the "no workspace" text are looked up on each read, so a language change only
    // has to make the bindings read again.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &TobbinWorkerEditorViewModel::stateChanged);
}

void TobbinWorkerEditorViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settings = settings;
    emit settingsChanged();
}

TobbinWorkersController *TobbinWorkerEditorViewModel::workers() const { return m_workers; }

void TobbinWorkerEditorViewModel::setWorkers(TobbinWorkersController *workers) {
    if (workers == m_workers) return;
    m_workers = workers;
    emit workersChanged();
}

QString TobbinWorkerEditorViewModel::title() const {
    return texts().text(isNew() ? QStringLiteral("tobbinEditorAddTitle") : QStringLiteral("tobbinEditorEditTitle"));
}

// The order must match chooseAgent() and the enum values agentIndex() casts: 0 is cursorAgent, 1
// is codex.
QStringList TobbinWorkerEditorViewModel::agentLabels() {
    return {tobbinAgentLabel(TobbinAgentProvider::cursorAgent), tobbinAgentLabel(TobbinAgentProvider::codex)};
}

QString TobbinWorkerEditorViewModel::workspaceText() const {
    if (!m_path || m_path->isEmpty()) return texts().text(QStringLiteral("tobbinEditorNoWorkspace"));
    return *m_path;
}

std::optional<QString> TobbinWorkerEditorViewModel::workerId() const {
    if (m_worker) return m_worker->id;
    return m_pendingNewId;
}

void TobbinWorkerEditorViewModel::start(const QString &workerId) {
    // Raised first, so that a pick left from an earlier opening cannot touch the new draft.
    ++m_session;
    m_worker = m_workers ? m_workers->tobbinWorkerById(workerId) : std::nullopt;
    m_agent = m_worker ? m_worker->agentProvider : TobbinAgentProvider::cursorAgent;
    m_path = m_worker ? m_worker->workspacePath : std::nullopt;
    m_enabled = m_worker ? m_worker->enabled : true;
    m_errorText.clear();
    m_pendingNewId.reset();
    // A successful save() leaves this flag on; it falls here, for the next opening.
    m_saving = false;
    m_picking = false;
    emit stateChanged();
}

void TobbinWorkerEditorViewModel::stop() {
    ++m_session;
    m_picking = false;
}

void TobbinWorkerEditorViewModel::setEnabled(bool value) {
    if (value == m_enabled) return;
    m_enabled = value;
    emit stateChanged();
}

void TobbinWorkerEditorViewModel::chooseAgent(int index) {
    if (index != 0 && index != 1) return;
    const auto agent = index == 1 ? TobbinAgentProvider::codex : TobbinAgentProvider::cursorAgent;
    if (agent == m_agent) return;
    m_agent = agent;
    emit stateChanged();
}

void TobbinWorkerEditorViewModel::clearWorkspace() {
    // Without a path, save() asks the controller to clear the stored one. The pending id stays, so
    // a later pick reuses it.
    if (!m_path) return;
    m_path.reset();
    emit stateChanged();
}

void TobbinWorkerEditorViewModel::pickWorkspace() {
    if (m_picking) return;
    // The id is decided before the picker opens: the folder chosen belongs to this worker.
    const QString id = m_worker ? m_worker->id : m_pendingNewId.value_or(TobbinWorker::newId(*m_clock));
    // Set before runPick(), which runs at once up to its first wait and may already clear the
    // flag.
    m_picking = true;
    emit stateChanged();
    runPick(QPointer(this), m_session, id);
}

// Static, with a guarded pointer and copied arguments, because the editor may be gone before the
// picker answers.
QCoro::Task<> TobbinWorkerEditorViewModel::runPick(QPointer<TobbinWorkerEditorViewModel> self, int session,
                                                   QString id) {
    TobbinWorkspaceAccess access(std::nullopt, TobbinDesktopSeams::folderPicker());
    std::optional<QString> path;
    try {
        auto pick = access.pickWorkspace();
        path = co_await pick;
    } catch (...) {
        path.reset();  // a picker that failed counts as cancelled
    }
    if (self) self->takePickedFolder(session, id, path);
}

void TobbinWorkerEditorViewModel::takePickedFolder(int session, const QString &id, const std::optional<QString> &path) {
    // A pick begun in session 3 is dropped once stop() has made it 4; it must not clear the flag
    // of a newer pick either.
    if (session != m_session) return;
    m_picking = false;
    const QString trimmed = path.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) {
        m_path = trimmed;
        m_errorText.clear();
        if (!m_worker) m_pendingNewId = id;
    }
    emit stateChanged();
}

bool TobbinWorkerEditorViewModel::save(const QString &name, const QString &prompt) {
    if (m_saving || !m_workers) return false;
    // A path of blanks counts as missing. A disabled worker may be saved without a folder.
    if (m_enabled && m_path.value_or(QString()).trimmed().isEmpty()) {
        const QString name = m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
        m_errorText = texts().text(QStringLiteral("tobbinEditorNeedsWorkspace"), {{QStringLiteral("name"), name}});
        emit stateChanged();
        return false;
    }
    m_saving = true;
    emit stateChanged();
    const bool saved = m_workers->upsertTobbinWorker(TobbinWorkerEdit{
        .agentProvider = m_agent,
        .clearWorkspacePath = !m_path.has_value(),
        .enabled = m_enabled,
        .id = workerId(),
        .name = name,
        .systemPrompt = prompt,
        .workspacePath = m_path,
    });
    // The draft is kept and the flag falls, so the user can try again.
    if (!saved) {
        m_saving = false;
        m_errorText = localizedAppError(texts(), m_workers->lastErrorKeyText(),
                                        texts().text(QStringLiteral("tobbinEditorSaveFailed")));
        emit stateChanged();
        return false;
    }
    // Saving stays on until the dialog has closed.
    emit closed(workerId().value_or(QString()));
    return true;
}
