#include "features/todos/supervisor/tobbin_task_actions_view_model.h"

#include "features/todos/supervisor/tobbin_queue_view_model.h"
#include "core/app_error.h"
#include "features/todos/workers/tobbin_worker_status_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <algorithm>

namespace {

// Every provider other than codex gets the second label, so a new enum value would show as Cursor
// Agent until it has a case here.
QString agentLabel(TobbinAgentProvider provider) {
    return provider == TobbinAgentProvider::codex ? QStringLiteral("Codex") : QStringLiteral("Cursor Agent");
}

}  // namespace

TobbinQueueWorkerChoice TobbinQueueWorkerChoice::decide(const QList<TobbinWorker> &available,
                                                        const QList<TobbinWorker> &enabled,
                                                        const QString &preferredWorkerId) {
    const QString preferred = preferredWorkerId.trimmed();
    // The preference comes first, so it settles the choice even when several workers are
    // available. A blank one, or one not in `available`, is passed over: with A and B available
    // and C preferred, the loop finds nothing and the rules below decide.
    if (!preferred.isEmpty())
        for (const TobbinWorker &worker : available)
            if (worker.id == preferred) return {.kind = Kind::selected, .worker = worker};
    if (const auto only = TobbinWorker::resolveForQueue(available)) return {.kind = Kind::selected, .worker = only};
    if (available.isEmpty()) return {.kind = Kind::noneAvailable};
    // Compared by id, as the two lists hold their own worker values. Enabled A, B and C with only
    // A and B available gives 1.
    const int offline = static_cast<int>(std::count_if(enabled.cbegin(), enabled.cend(), [&](const TobbinWorker &w) {
        return std::none_of(available.cbegin(), available.cend(), [&](const TobbinWorker &a) { return a.id == w.id; });
    }));
    return {.kind = Kind::ask, .options = available, .offlineCount = offline};
}

TobbinTaskActionsViewModel::TobbinTaskActionsViewModel(QObject *parent) : QObject(parent) {
    // chooseWorkerForQueue returns this type to QML through the meta-object system, so it is
    // registered before an instance can be called.
    qRegisterMetaType<QCoro::QmlTask>();
    // The texts are looked up on each read, so a new language needs no recomputation here, just a
    // signal that makes bindings read again.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &TobbinTaskActionsViewModel::workersChanged);
}

const AppLocalizations &TobbinTaskActionsViewModel::texts() { return LocalizationState::instance()->current(); }

void TobbinTaskActionsViewModel::setTodos(TodoController *todos) {
    if (todos == m_todos) return;
    m_todos = todos;
    emit todosChanged();
}

void TobbinTaskActionsViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    // The follower lets go of the old settings before the pointer changes, so they can no longer
    // trigger workersChanged here.
    m_settingsFollower.stop();
    m_settings = settings;
    m_settingsFollower.follow(settings, {&SettingsController::tobbinNameChanged, &SettingsController::languageChanged},
                              this, &TobbinTaskActionsViewModel::workersChanged);
    emit settingsChanged();
    // tobbinName is read from the settings but has workersChanged as its notifier; settingsChanged
    // alone would leave a bound name stale.
    emit workersChanged();
}

void TobbinTaskActionsViewModel::setWorkers(TobbinWorkersController *workers) {
    if (workers == m_workers) return;
    m_workers = workers;
    m_workersFollower.follow<TobbinWorkersController>(
        workers, {&TobbinWorkersController::tobbinWorkersChanged, &TobbinWorkersController::tobbinWorkerStatusChanged},
        this, &TobbinTaskActionsViewModel::workersChanged);
    emit workerControllerChanged();
    emit workersChanged();
}

QString TobbinTaskActionsViewModel::tobbinName() const {
    return m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
}

int TobbinTaskActionsViewModel::availableWorkerCount() const {
    return m_workers ? static_cast<int>(m_workers->availableTobbinWorkers().size()) : 0;
}

QString TobbinTaskActionsViewModel::workerEntryToolTip() const {
    // Without a controller this passes 0 and false, which leads to the queueEntryNone text.
    return workerEntryToolTip(texts(), availableWorkerCount(), m_workers && m_workers->hasConfiguredTobbinWorker());
}

QString TobbinTaskActionsViewModel::workerEntryToolTip(const AppLocalizations &texts, int available,
                                                       bool anyConfigured) {
    // The flag counts only at zero: (2, false) still gives the online text with 2, while (0, true)
    // gives queueEntryNotRunning.
    if (available > 0)
        return texts.text(QStringLiteral("queueEntryOnline"), {{QStringLiteral("count"), QString::number(available)}});
    return texts.text(anyConfigured ? QStringLiteral("queueEntryNotRunning") : QStringLiteral("queueEntryNone"));
}

bool TobbinTaskActionsViewModel::isSignInAnswer(const QString &result) const {
    return TobbinQueueRules::isSignInAnswer(texts(), result, tobbinName());
}

QString TobbinTaskActionsViewModel::queueResultText(const QString &result) const {
    return TobbinQueueRules::queueResultText(texts(), result, tobbinName());
}

QString TobbinTaskActionsViewModel::stopResultText(bool stopped) const {
    if (!stopped) return texts().text(QStringLiteral("queueStopFailed"));
    // The group's label is a text of its own, looked up first and then placed in the sentence, so
    // both parts are in the same language.
    return texts().text(QStringLiteral("queueMovedTo"),
                        {{QStringLiteral("label"), texts().text(QStringLiteral("queueGroup_pending"))}});
}

QString TobbinTaskActionsViewModel::interruptResultText(bool sent) const {
    return texts().text(sent ? QStringLiteral("queueInterruptSent") : QStringLiteral("queueInterruptFailed"));
}

QString TobbinTaskActionsViewModel::steerResultText(bool sent) const {
    return texts().text(sent ? QStringLiteral("queueSteerSent") : QStringLiteral("queueSteerFailed"));
}

QString TobbinTaskActionsViewModel::steerDialogTitle() const { return texts().text(QStringLiteral("queueSteerTitle")); }

bool TobbinTaskActionsViewModel::canResume(const QString &todoId) const {
    const auto todo = m_todos ? m_todos->todoById(todoId) : std::nullopt;
    return todo && TobbinQueueRules::canResume(*todo);
}

QString TobbinTaskActionsViewModel::resume(const QString &todoId, bool inSession) {
    const auto todo = m_todos ? m_todos->todoById(todoId) : std::nullopt;
    if (!todo || !TobbinQueueRules::canResume(*todo) || !m_todos->requeueTobbinTodo(*todo, inSession)) return {};
    const QString label = texts().text(inSession ? QStringLiteral("queueContinue") : QStringLiteral("queueRequeue"));
    return texts().text(QStringLiteral("queueMovedTo"), {{QStringLiteral("label"), label}});
}

QVariantList TobbinTaskActionsViewModel::reassignCandidates(const QString &todoId) const {
    QVariantList out;
    if (!m_workers) return out;
    const auto todo = m_todos ? m_todos->todoById(todoId) : std::nullopt;
    const QString current = todo ? todo->tobbinTargetWorkerId().value_or(QString()).trimmed() : QString();
    for (const TobbinWorker &worker : m_workers->enabledTobbinWorkers()) {
        const bool online = m_workers->isTobbinWorkerOnline(worker);
        out.append(QVariantMap{
            {QStringLiteral("id"), worker.id},
            {QStringLiteral("name"), worker.name},
            {QStringLiteral("statusText"),
             texts().text(online ? QStringLiteral("queueWorkerOnline") : QStringLiteral("queueWorkerUnavailable"))},
            {QStringLiteral("online"), online},
            {QStringLiteral("selected"), !current.isEmpty() && worker.id == current}});
    }
    return out;
}

QString TobbinTaskActionsViewModel::noReassignCandidatesText() const {
    return texts().text(QStringLiteral("queueReassignNone"));
}

QString TobbinTaskActionsViewModel::reassignResultText(bool reassigned, const QString &message,
                                                       const QString &workerId) const {
    // A given message outranks the flag, even when `reassigned` is true. Trimming is only for the
    // test; the message is returned as it came.
    if (!message.trimmed().isEmpty()) return message;
    if (!reassigned) return texts().text(QStringLiteral("queueReassignFailed"));
    const auto worker = m_workers ? m_workers->tobbinWorkerById(workerId) : std::nullopt;
    // A worker that can no longer be looked up is named by its id, so the sentence never lacks a
    // name.
    return texts().text(QStringLiteral("tobbinReassignRequeued"),
                        {{QStringLiteral("name"), worker ? worker->name : workerId}});
}

bool TobbinTaskActionsViewModel::reassignLocally(const QString &todoId, const QString &workerId) {
    const auto todo = m_todos ? m_todos->todoById(todoId) : std::nullopt;
    const auto worker = m_workers ? m_workers->tobbinWorkerById(workerId) : std::nullopt;
    if (!todo || !worker) return false;
    return m_todos->reassignTobbinWorker(*todo, tobbinAgentProviderName(worker->agentProvider),
                                         worker->homeDeviceId.value_or(QString()), worker->id, worker->name);
}

QCoro::QmlTask TobbinTaskActionsViewModel::chooseWorkerForQueue(const QString &todoId,
                                                               const QString &preferredWorkerId) {
    return runChoice(this, todoId, preferredWorkerId);
}

// Static, with its arguments taken by value: the coroutine outlives the call that started it, so
// references to the caller's strings could dangle after the co_await, and the QPointer shows
// whether the model still exists.
QCoro::Task<QVariant> TobbinTaskActionsViewModel::runChoice(QPointer<TobbinTaskActionsViewModel> self, QString todoId,
                                                            QString preferred) {
    // Without the model or its settings there is nobody to answer: then() is never called.
    if (!self || !self->m_workers) throw StateError(QStringLiteral("no worker choice without the workers"));
    // Kept apart from self->m_workers so that the lists below come from the same controller that
    // was refreshed, even if setWorkers() swaps it during the wait.
    QPointer<TobbinWorkersController> pool = self->m_workers;
    auto refresh = pool->refreshLocalWorkerStatuses();
    co_await refresh;
    // Either object may have been destroyed while the refresh was pending, so both are tested
    // again before use.
    if (!self || !pool) throw StateError(QStringLiteral("the worker choice is gone"));
    // Both lists are read after the refresh and with no suspension between them, so the offline
    // count fits the options.
    const TobbinQueueWorkerChoice choice = TobbinQueueWorkerChoice::decide(pool->availableTobbinWorkers(),
                                                                           pool->enabledTobbinWorkers(), preferred);
    QVariantMap answer = self->choiceToQml(choice);
    answer.insert(QStringLiteral("todoId"), todoId);
    co_return answer;
}

// The map has the same keys for each kind, so QML need not test for missing ones: for a decide()
// result, workerId is empty unless the kind is selected, and options is empty unless it is ask.
QVariantMap TobbinTaskActionsViewModel::choiceToQml(const TobbinQueueWorkerChoice &choice) const {
    using Kind = TobbinQueueWorkerChoice::Kind;
    const QString kind = choice.kind == Kind::selected        ? QStringLiteral("selected")
                         : choice.kind == Kind::noneAvailable ? QStringLiteral("noneAvailable")
                                                              : QStringLiteral("ask");
    QVariantList options;
    for (const TobbinWorker &worker : choice.options) {
        // The parts are joined in this order: agent, workspace label if not blank, status. A Codex
        // worker labelled "site" reads "Codex · site · " followed by its status text.
        QStringList detail{agentLabel(worker.agentProvider)};
        if (const QString label = worker.workspaceLabel.value_or(QString()).trimmed(); !label.isEmpty())
            detail.append(label);
        // Each worker's own line: a busy one says so, not that it waits for tasks.
        detail.append(m_workers ? tobbinWorkerStatusText(texts(), m_workers->statusForWorker(worker))
                                : texts().text(QStringLiteral("queueWorkerOnline")));
        options.append(QVariantMap{{QStringLiteral("id"), worker.id},
                                   {QStringLiteral("name"), worker.name},
                                   {QStringLiteral("detail"), detail.join(QStringLiteral(" · "))}});
    }
    return {{QStringLiteral("kind"), kind},
            {QStringLiteral("workerId"), choice.worker ? choice.worker->id : QString()},
            {QStringLiteral("options"), options},
            {QStringLiteral("offlineNote"),
             choice.offlineCount > 0 ? texts().text(QStringLiteral("queueOfflineNotListed"),
                                                    {{QStringLiteral("count"), QString::number(choice.offlineCount)}})
                                     : QString()}};
}
