#include "application/supervisor/tobbin_dispatch.h"

#include "application/supervisor/tobbin_dispatch_failures.h"

#include "application/state/ready_signal.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_error.h"
#include "core/log_categories.h"
#include "data/local/tobbin_local_execution_store.h"
#include "data/sync/sync_engine.h"
#include "l10n/app_localizations.h"
#include "platform/desktop_execution/tobbin_mailbox_ids.h"
#include "platform/desktop_execution/tobbin_worker_service.h"
#include "platform/device_identity/device_identity.h"
#include "platform/desktop_execution/tobbin_workspace_access.h"
#include "platform/notifications/todo_reminder_service.h"
#include "domain/todo/todo_sync_payload.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <algorithm>

using namespace tobbin_dispatch;

namespace {

// Failures of a step nobody waits for end here.
QCoro::Task<> ensurePermissionsQuietly(TodoReminderService *reminders) {
    try {
        co_await reminders->ensurePermissions();
    } catch (...) {
    }
}

// The root's ticks do not wait for a pass; what escapes one ends here as a debug line.
void startDetached(QCoro::Task<> task) {
    // The task is passed as a parameter, so it lives in the coroutine's frame; a capture would
    // live in the lambda object, which is gone at the end of this statement while the pass may
    // still be suspended. QCoro tasks start at once, so a pass runs up to its first real wait
    // before the tick returns.
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (...) {
            logFailure(QStringLiteral("Tobbin: "), std::current_exception());
        }
    }(std::move(task));
}

}  // namespace

TobbinDispatch::TobbinDispatch(TobbinDispatchHost &host, TobbinDispatchParts parts)
    : m_host(host), m_parts(std::move(parts)) {
    if (!m_parts.clock) m_parts.clock = Clock::system();
}

// Coroutines share ownership of the flag, so it can still be read after this object is gone: one
// that wakes later sees false and returns before it touches a member.
TobbinDispatch::~TobbinDispatch() { *m_alive = false; }

QString TobbinDispatch::workerLabel(const TobbinWorker &worker) {
    // Only the test trims: a name made of blanks becomes "Worker", while " Desk " is shown as it
    // stands.
    return worker.name.trimmed().isEmpty() ? QStringLiteral("Worker") : worker.name;
}

QString TobbinDispatch::supervisorName() const {
    return m_parts.settings->tobbinDisplayName(m_host.currentL10n().tobbinDefaultName());
}

std::optional<TobbinWorker> TobbinDispatch::localRunnableWorker(const QString &workerId) const {
    for (const TobbinWorker &w : m_parts.workers->localRunnableTobbinWorkers())
        if (w.id == workerId) return w;
    return std::nullopt;
}

TobbinAgentProvider TobbinDispatch::agentFor(const Todo &todo, const TobbinWorker &worker) {
    const QString named = todo.tobbinTargetAgentProvider().value_or(QString()).trimmed();
    return tobbinAgentProviderFromName(named.isEmpty() ? tobbinAgentProviderName(worker.agentProvider) : named)
        .value_or(worker.agentProvider);
}

void TobbinDispatch::startSync() { m_host.synchronizeNow(); }

QCoro::Task<> TobbinDispatch::queueTodoUpsert(Todo todo) {
    SyncEngine *engine = m_host.syncEngine();
    if (!engine) co_return;
    const Todo current = m_parts.todos->todoById(todo.id).value_or(todo);
    co_await engine->queueUpsert(QStringLiteral("todo"), todoSyncPayload(current), current.id);
}

// ---- hand-over ------------------------------------------------------------------------------------------------

QCoro::Task<QString> TobbinDispatch::queueTobbinTask(Todo todo, std::optional<TobbinWorker> worker) {
    const AppLocalizations &l10n = m_host.currentL10n();
    if (!m_host.canUseSync()) co_return l10n.errorTobbinQueueNeedSignIn(supervisorName());
    // Nobody is left to read the answer once the dispatch is gone.
    const auto alive = m_alive;
    if (!todo.isTobbinTask) co_return l10n.errorTobbinQueueNeedHandOff(supervisorName());

    const auto target = TobbinWorker::resolveForDispatch(m_parts.workers->availableTobbinWorkers(), worker);
    if (!target) co_return co_await queueTobbinTaskWithoutWorker(todo);

    const QString label = workerLabel(*target);
    const auto local = localRunnableWorker(target->id);
    if (local) {
        const bool running = co_await isTodoRunningInLocalWorker(*local, todo.id);
        if (!*alive) co_return QString();
        if (running) co_return kTaskAlreadyRunning;
    }

    TobbinExecutionUpdate update;
    update.targetWorkerId = target->id;
    update.targetWorkerName = target->name;
    update.targetDeviceId = target->homeDeviceId.value_or(QString());
    update.targetAgentProvider = tobbinAgentProviderName(target->agentProvider);
    update.targetSystemPrompt = target->systemPrompt;
    m_parts.todos->setExecutionState(todo.id, QStringLiteral("queued"),
                                     QStringLiteral("已加入云端执行队列，等待「") + label + QStringLiteral("」领取。"),
                                     update);
    // Started without waiting, so an open permission question does not hold up the hand-over.
    if (m_parts.reminders && m_parts.settings->tobbinResultNotifications()) ensurePermissionsQuietly(m_parts.reminders);

    // Taken again after setExecutionState: the caller's copy lacks the queued status and the
    // target just set, and the mailbox request below is built from this one.
    const Todo current = m_parts.todos->todoById(todo.id).value_or(todo);
    co_await queueTodoUpsert(current);
    if (!*alive) co_return QString();

    if (!local) {
        startSync();
        co_return QStringLiteral("已加入执行队列，等待「") + label + QStringLiteral("」领取。");
    }
    std::exception_ptr failure;
    TobbinEnqueueDecision decision = TobbinEnqueueDecision::enqueue;
    try {
        decision = co_await enqueueToLocalMailbox(current, *local);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return QString();
    if (failure) {
        logFailure(QStringLiteral("Tobbin 本机入队失败: "), failure);
        startSync();
        co_return kLocalEnqueueFailedMessage;
    }
    if (decision == TobbinEnqueueDecision::rejectRunning) co_return kTaskAlreadyRunning;
    startSync();
    co_return QStringLiteral("已加入「") + label + QStringLiteral("」的本机执行队列。");
}

QCoro::Task<QString> TobbinDispatch::queueTobbinTaskWithoutWorker(Todo todo) {
    TobbinExecutionUpdate update;
    update.clearTarget = true;
    m_parts.todos->setExecutionState(todo.id, QStringLiteral("queued"), QString(), update);
    const auto alive = m_alive;
    co_await queueTodoUpsert(todo);
    if (*alive) startSync();
    co_return kNoAvailableWorker;
}

QCoro::Task<bool> TobbinDispatch::isTodoRunningInLocalWorker(TobbinWorker worker, QString todoId) {
    // A failed read answers false, so a workspace that cannot be read does not stop the hand-over
    // at this point. enqueueToLocalMailbox reads the live set again before it writes, and there a
    // failure is thrown to the caller.
    try {
        TobbinWorkspaceAccess access(worker.workspacePath);
        TobbinWorkerService *service = m_parts.workerService;
        auto read = access.run([service](const QString &w) { return service->readRunningTaskIdsHeldByLiveWorkers(w); });
        const QSet<QString> live = co_await read;
        co_return live.contains(todoId);
    } catch (...) {
        logFailure(QStringLiteral("Tobbin 查询执行状态失败: "), std::current_exception());
    }
    co_return false;
}

bool TobbinDispatch::asksForFreshStart(const Todo &todo) {
    // What a requeue without "Continue" leaves until a claim replaces the summary; it syncs, so the
    // desktop that holds the session learns of it too.
    return todo.tobbinExecutionStatus() == QStringLiteral("queued") && !todo.tobbinResumeAvailable() &&
           todo.tobbinExecutionSummary() == TodoController::kRequeueSummary;
}

QCoro::Task<std::optional<QString>> TobbinDispatch::resumeSessionFor(Todo todo, TobbinAgentProvider agent) {
    if (asksForFreshStart(todo)) co_return std::nullopt;
    const auto stored = co_await m_parts.executionStore->loadFor(todo.id);
    const QString session = stored ? stored->sessionFor(agent).value_or(QString()).trimmed() : QString();
    // Stored before ids were checked: such an id would fail every hand-over of the todo.
    if (!TobbinMailboxIds::isValidSessionId(session)) co_return std::nullopt;
    co_return session;
}

QCoro::Task<TobbinEnqueueDecision> TobbinDispatch::enqueueToLocalMailbox(Todo todo, TobbinWorker worker,
                                                                         std::optional<QString> conversationId) {
    // Thrown rather than answered, so that it is not mistaken for a running task: queueTobbinTask
    // turns it into its enqueue failure message, and claimAndEnqueue tests the workspace before it
    // gets here.
    if (!worker.hasLocalWorkspace()) throw AppError(AppErrorCode::workerNoWorkspace);

    std::optional<TodoCategory> list;
    for (const TodoCategory &c : m_parts.lists->categories()) {
        if (c.id == todo.categoryId) {
            list = c;
            break;
        }
    }
    const TobbinAgentProvider agent = agentFor(todo, worker);
    const QString systemPrompt = todo.tobbinTargetSystemPrompt().value_or(worker.systemPrompt);
    const auto alive = m_alive;
    const std::optional<QString> resumeSession = co_await resumeSessionFor(todo, agent);
    // The service goes with the dispatch's owner: nothing is handed over once the dispatch is gone.
    if (!*alive) co_return TobbinEnqueueDecision::rejectRunning;
    if (asksForFreshStart(todo)) {
        // The claim replaces the summary that asks for it: a later hand-over of the todo (its copy
        // lost, say) must not go back to the session the user left. The new run stores its own.
        std::optional<TobbinLocalExecutionState> stored = co_await m_parts.executionStore->loadFor(todo.id);
        if (!*alive) co_return TobbinEnqueueDecision::rejectRunning;
        // Clears the session of the agent about to run and leaves the other agent's alone. The
        // conditional yields the member itself, not a copy, so reset() acts on `stored`, which is
        // then saved.
        if (stored && stored->sessionFor(agent)) {
            (agent == TobbinAgentProvider::codex ? stored->codexThreadId : stored->cursorSessionId).reset();
            co_await m_parts.executionStore->saveFor(todo.id, *stored);
            if (!*alive) co_return TobbinEnqueueDecision::rejectRunning;
        }
    }

    TobbinWorkerService *service = m_parts.workerService;
    TobbinEnqueueRequest request;
    request.todo = todo;
    request.listName = list ? list->name : todo.categoryId;
    request.listNote = list ? list->note : QString();
    request.conversationId = conversationId;
    request.agentProvider = agent;
    request.resumeSessionId = resumeSession;
    request.systemPrompt = systemPrompt;
    request.workerId = worker.id;

    TobbinWorkspaceAccess access(worker.workspacePath);
    auto work = access.run([service, request, alive](const QString &w) mutable -> QCoro::Task<TobbinEnqueueDecision> {
        const QString todoId = request.todo.id;
        const QList<TobbinOutstandingExecution> all = co_await service->readOutstandingExecutions(w);
        QList<TobbinOutstandingExecution> copies;
        for (const auto &e : all)
            if (e.taskId == todoId) copies.append(e);
        if (!*alive) co_return TobbinEnqueueDecision::rejectRunning;
        const QSet<QString> live = co_await service->readRunningTaskIdsHeldByLiveWorkers(w);
        if (live.contains(todoId) || !*alive) co_return TobbinEnqueueDecision::rejectRunning;

        const QString target = TobbinWorkerService::pendingTaskFilePath(w, todoId, request.resumeSessionId);
        for (const auto &copy : TobbinEnqueuePolicy::copiesToDiscard(target, copies)) {
            co_await service->discardOutstandingExecution(copy);
            if (!*alive) co_return TobbinEnqueueDecision::rejectRunning;
        }
        // The live test above has passed, so a running copy still present belongs to no live
        // worker. Copies and controls go before the new file is written; cleared afterwards, a
        // control meant for the new run could be lost.
        co_await service->discardRunningTask(w, todoId);
        if (!*alive) co_return TobbinEnqueueDecision::rejectRunning;
        co_await service->clearTaskControls(w, todoId);
        if (!*alive) co_return TobbinEnqueueDecision::rejectRunning;
        request.workspacePath = w;
        co_await service->enqueueTodo(request);
        co_return TobbinEnqueueDecision::enqueue;
    });
    co_return co_await work;
}

// ---- execution flush ------------------------------------------------------------------------------------------

QCoro::Task<> TobbinDispatch::flushTodoExecutionSync(QString todoId) {
    QSet<QString> ids{todoId};
    auto flush = flushTodoExecutionSyncBatch(ids);
    co_await flush;
}

QCoro::Task<> TobbinDispatch::flushTodoExecutionSyncBatch(QSet<QString> todoIds) {
    SyncEngine *engine = m_host.syncEngine();
    // Returns before the changed ids are taken, so without sync they stay marked and wait for a
    // later batch.
    if (!engine || !m_host.canUseSync()) co_return;
    // A save that ended while a pass applied its changes left its ids marked for this batch: taken
    // even when the pass changed nothing, or the user's edit would wait for the next sync.
    if (todoIds.isEmpty() && m_parts.todos->dirtyIds().isEmpty()) co_return;

    // Ids taken here are owed to the outbox: whatever was not queued when a write fails goes
    // back to the changed set, so the next save queues it instead of losing the change.
    std::optional<TodoController::OutboxTake> taken(m_parts.todos->takeDirtyIdsForOutbox());
    QStringList pending = taken->ids();
    for (const QString &id : todoIds)
        if (!pending.contains(id)) pending.append(id);
    bool queued = false;
    const auto alive = m_alive;
    try {
        while (!pending.isEmpty()) {
            const QString id = pending.first();
            const auto todo = m_parts.todos->todoById(id);
            if (todo && todo->deletedAt && !todoIds.contains(id)) {
                co_await engine->queueDelete(id);
                queued = true;
            } else if (todo) {
                co_await engine->queueUpsert(QStringLiteral("todo"), todoSyncPayload(*todo), id);
                queued = true;
            }
            // The controllers go with the dispatch's owner.
            if (!*alive) co_return;
            // Removed only after its write has finished, so on failure the list still begins with
            // the id that failed. With [a, b, c] and a failure at b, markDirty gets [b, c], while
            // a is already in the outbox.
            pending.removeFirst();
        }
    } catch (...) {
        if (*alive) m_parts.todos->markDirty(pending);
        throw;
    }
    // In the outbox now, they are owed no more: still owed during the pass below, they would count
    // as edits made meanwhile and go up again with the next one.
    taken.reset();
    // Awaited, so the caller goes on after the pass. When no id led to a write, no pass is
    // started.
    if (queued) co_await m_host.synchronizeNow();
}

// ---- claiming -------------------------------------------------------------------------------------------------

std::optional<TobbinWorker> TobbinDispatch::firstOnlineLocalWorker() const {
    const QList<TobbinWorker> online = m_parts.workers->onlineLocalTobbinWorkers();
    if (online.isEmpty()) return std::nullopt;
    return online.first();
}

bool TobbinDispatch::canLocalWorkerClaim(const Todo &todo, const TobbinWorker &worker) const {
    return TobbinWorker::canClaimQueuedTask(firstOnlineLocalWorker(), todo.tobbinTargetWorkerId(), worker);
}

QCoro::Task<> TobbinDispatch::claimQueuedTobbinTasks() {
    // Started without waiting and ahead of the guard, so overdue interrupts are looked at even
    // while a claim pass is running.
    checkTobbinInterruptTimeouts();
    if (m_claiming || !m_host.canUseSync()) co_return;
    const QList<TobbinWorker> workers = m_parts.workers->localRunnableTobbinWorkers();
    if (workers.isEmpty()) co_return;
    // Set with no wait between the test above and here, so two ticks cannot both get through. It
    // is reset on success and on failure; the returns in between happen when the dispatch, and the
    // flag with it, is gone.
    m_claiming = true;
    const auto alive = m_alive;
    try {
        for (const TobbinWorker &worker : workers) {
            co_await applySyncedInterruptRequests(worker);
            if (!*alive) co_return;
            co_await claimQueuedForWorker(worker);
            if (!*alive) co_return;
        }
    } catch (...) {
        if (*alive) m_claiming = false;
        throw;
    }
    m_claiming = false;
}

QCoro::Task<> TobbinDispatch::claimQueuedForWorker(TobbinWorker worker) {
    const auto alive = m_alive;
    // Failures end in this function, so one workspace that cannot be read does not keep the
    // remaining workers from claiming.
    try {
        TobbinWorkerService *service = m_parts.workerService;
        const QString w = TobbinWorkspaceAccess(worker.workspacePath).requirePath();
        const TobbinMailboxSnapshot snapshot = co_await service->readMailboxSnapshot(w, worker.id);
        if (!*alive) co_return;
        // Stored before the candidates are judged, because canLocalWorkerClaim asks the workers
        // controller which local workers are online.
        m_parts.workers->updateTobbinWorkerSnapshot(worker.id, snapshot);

        QList<Todo> candidates;
        for (const Todo &todo : m_parts.todos->tobbinClaimableFor(worker.id))
            if (canLocalWorkerClaim(todo, worker)) candidates.append(todo);
        // Saves the three further mailbox reads when there is nothing to claim.
        if (candidates.isEmpty()) co_return;

        QHash<QString, QList<TobbinOutstandingExecution>> copiesByTask;
        const QList<TobbinOutstandingExecution> outstanding = co_await service->readOutstandingExecutions(w);
        if (!*alive) co_return;
        for (const auto &e : outstanding) copiesByTask[e.taskId].append(e);
        const QSet<QString> live = co_await service->readRunningTaskIdsHeldByLiveWorkers(w);
        if (!*alive) co_return;
        QSet<QString> known, online;
        for (const TobbinWorker &k : m_parts.workers->tobbinWorkers()) known.insert(k.id);
        for (const TobbinWorker &o : m_parts.workers->onlineLocalTobbinWorkers()) online.insert(o.id);
        const QSet<QString> pendingResults =
            co_await service->readPendingResultTaskIds(w, worker.agentProvider, worker.id);

        for (const Todo &seen : candidates) {
            if (!*alive) co_return;
            // The mailbox reads above give the run time to finish and its result time to land: a todo
            // that changed meanwhile is decided on by the next pass, or it would be claimed and run
            // again from the stale copy (resuming the session a fresh requeue had just left).
            const std::optional<Todo> current = m_parts.todos->todoById(seen.id);
            if (!current || current->updatedAt != seen.updatedAt) continue;
            // Refers to `current`, a local of this round of the loop, so it stays valid through
            // the waits below even if the controller changes its list.
            const Todo &todo = *current;
            if (live.contains(todo.id)) continue;
            const QList<TobbinOutstandingExecution> copies = copiesByTask.value(todo.id);
            const TobbinClaimArbitration verdict = TobbinClaimPolicy::arbitrate(worker.id, known, online, copies);
            if (verdict == TobbinClaimArbitration::skip) continue;
            if (pendingResults.contains(todo.id)) continue;
            if (verdict == TobbinClaimArbitration::supersede) {
                for (const auto &copy : copies) {
                    co_await service->discardOutstandingExecution(copy);
                    if (!*alive) co_return;
                }
            }
            co_await claimAndEnqueue(todo, worker);
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        logFailure(QStringLiteral("Tobbin 队列轮询失败（工作区不可访问）: "), error);
        // Only a file system error marks the worker as unavailable. Other failures are logged and
        // leave its state as the snapshot set it.
        if (*alive && isFileSystemError(error)) m_parts.workers->updateTobbinWorkerUnavailable(worker.id);
    }
}

QCoro::Task<TobbinClaimResult> TobbinDispatch::claimWithTimeout(TobbinClaimGateway *gateway, QString deviceId,
                                                                QString executionId, QString taskId, QString workerId) {
    struct Outcome {
        std::optional<TobbinClaimResult> result;
        std::exception_ptr error;
    };
    // Owned jointly by this coroutine and the detached claim, so a claim that ends after the
    // timeout still has somewhere to write.
    auto outcome = std::make_shared<Outcome>();
    auto done = std::make_shared<ReadySignal>();
    // Not awaited directly: a claim that outlasts the bound goes on, and what it answers is dropped.
    [](TobbinClaimGateway *g, QString d, QString e, QString t, QString w, std::shared_ptr<Outcome> out,
       std::shared_ptr<ReadySignal> signal) -> QCoro::Task<> {
        try {
            out->result = co_await g->claim(d, e, t, w);
        } catch (...) {
            out->error = std::current_exception();
        }
        // Set after either a result or an error has been stored, and on both paths. The waiting
        // side relies on this: once it has finished and there is no error, the result is present
        // and can be dereferenced.
        signal->set();
    }(gateway, deviceId, executionId, taskId, workerId, outcome, done);
    const bool finished = co_await done->wait(kClaimTimeout);
    if (!finished) throw StateError(QStringLiteral("Claim timed out after 15 s"));
    if (outcome->error) std::rethrow_exception(outcome->error);
    co_return *outcome->result;
}

QCoro::Task<> TobbinDispatch::claimAndEnqueue(Todo todo, TobbinWorker worker) {
    TobbinClaimGateway *gateway = m_host.claimGateway();
    // Checked before the gateway is asked, so a worker without a workspace does not take a claim
    // it could not carry out.
    if (!gateway || !worker.hasLocalWorkspace()) co_return;
    const auto alive = m_alive;
    try {
        const QString deviceId = co_await m_parts.deviceIdentity->currentId();
        if (!*alive) co_return;
        // Built from the UTC time in milliseconds, for example exec_1700000000123. The same id
        // goes to the gateway and, as the conversation id, into the mailbox request, which ties
        // the file to the claim.
        const QString executionId =
            QStringLiteral("exec_") + QString::number(m_parts.clock->nowUtc().millisSinceEpoch());
        const TobbinClaimResult result = co_await claimWithTimeout(gateway, deviceId, executionId, todo.id, worker.id);
        if (!*alive) co_return;
        const TobbinAgentProvider agent = agentFor(todo, worker);
        // Chooses the summary text below and nothing more; enqueueToLocalMailbox works out the
        // session to resume for itself.
        const bool resumes = (co_await resumeSessionFor(todo, agent)).has_value();
        if (!*alive) co_return;
        // A claim can take seconds: a todo that changed meanwhile (its run's result taken in, a stop
        // or a requeue from another device) is decided on by the next pass. Handed over from the copy
        // read before, it would run again, and its "queued" would land over the newer state.
        const std::optional<Todo> current = m_parts.todos->todoById(todo.id);
        if (!current || current->updatedAt != todo.updatedAt) co_return;
        const TobbinEnqueueDecision decision = co_await enqueueToLocalMailbox(todo, worker, executionId);
        if (decision == TobbinEnqueueDecision::rejectRunning || !*alive) co_return;
        const QString label = workerLabel(worker);
        // A task claimed without a target belongs to this worker from now on; left blank, every
        // other local worker, here or on another desktop, would take it for its own lost run.
        TobbinExecutionUpdate update;
        if (todo.tobbinTargetWorkerId().value_or(QString()).trimmed().isEmpty()) {
            update.targetWorkerId = worker.id;
            update.targetWorkerName = worker.name;
            update.targetDeviceId = worker.homeDeviceId.value_or(deviceId);
            update.targetAgentProvider = tobbinAgentProviderName(agent);
            update.targetSystemPrompt = todo.tobbinTargetSystemPrompt().value_or(worker.systemPrompt);
        }
        // The status stays queued, but the summary changes, and that ends a requested fresh start:
        // asksForFreshStart compares the summary with kRequeueSummary. Written after the enqueue,
        // so a failure before this line leaves the request in place for the next attempt.
        m_parts.todos->setExecutionState(
            result.taskId, QStringLiteral("queued"),
            resumes ? QStringLiteral("已由「") + label + QStringLiteral("」领取，将在已有 Agent 会话中继续执行。")
                    : QStringLiteral("已由「") + label + QStringLiteral("」领取，等待本机创建新会话。"),
            update);
        co_await flushTodoExecutionSync(result.taskId);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!TobbinClaimGateway::isRefusal(errorText(error)))
            logFailure(QStringLiteral("Tobbin claim failed: "), error);
    }
}

QCoro::Task<> TobbinDispatch::applySyncedInterruptRequests(TobbinWorker worker) {
    const auto alive = m_alive;
    const auto first = firstOnlineLocalWorker();
    QStringList interruptIds;
    QList<std::pair<QString, QString>> steers;
    for (const Todo &todo : m_parts.todos->todos()) {
        if (!todo.isTobbinTask || todo.deletedAt || todo.tobbinExecutionStatus() != QStringLiteral("running")) continue;
        if (!TobbinWorker::canClaimQueuedTask(first, todo.tobbinTargetWorkerId(), worker)) continue;
        if (todo.tobbinInterruptRequestedAt()) interruptIds.append(todo.id);
        const QString note = todo.tobbinSteerNote().value_or(QString()).trimmed();
        // A steer needs both its request time and a note that is not blank; the trimmed note is
        // what gets sent.
        if (todo.tobbinSteerRequestedAt() && !note.isEmpty()) steers.append({todo.id, note});
    }
    QSet<QString> cleared;
    try {
        TobbinWorkerService *service = m_parts.workerService;
        const QString w = TobbinWorkspaceAccess(worker.workspacePath).requirePath();
        if (!interruptIds.isEmpty()) {
            const QSet<QString> written = co_await service->readInterruptRequestedTaskIds(w);
            for (const QString &id : interruptIds) {
                if (!*alive) co_return;
                if (!written.contains(id)) co_await service->requestInterrupt(w, id);
            }
        }
        for (const auto &[id, note] : steers) {
            if (!*alive) co_return;
            co_await service->steerTask(w, id, note);
            if (!*alive) co_return;
            if (const auto todo = m_parts.todos->todoById(id)) {
                m_parts.todos->clearTobbinSteerRequest(*todo);
                cleared.insert(id);
            }
        }
    } catch (...) {
        logFailure(QStringLiteral("Tobbin 中断请求下发失败: "), std::current_exception());
    }
    // Outside the try, so notes delivered before a failure are still uploaded as cleared.
    if (*alive && !cleared.isEmpty()) co_await flushTodoExecutionSyncBatch(cleared);
}

QCoro::Task<> TobbinDispatch::checkTobbinInterruptTimeouts() {
    const auto unanswered = [this] {
        const Instant now = m_parts.clock->nowUtc();
        QStringList ids;
        for (const Todo &todo : m_parts.todos->todos()) {
            if (!todo.isTobbinTask || todo.deletedAt || todo.tobbinExecutionStatus() != QStringLiteral("running"))
                continue;
            if (!todo.tobbinInterruptRequestedAt() ||
                todo.tobbinInterruptResult() == QStringLiteral("workerUnresponsive"))
                continue;
            if (todo.tobbinInterruptRequestedAt()->microsTo(now) >= kInterruptAnswerMicros) ids.append(todo.id);
        }
        return ids;
    };
    if (m_checkingInterrupts || unanswered().isEmpty()) co_return;
    // The worker's device may have answered while this copy waited for its next pull: marked first,
    // the mark would be the newer write and put the todo back to running on every device. One pass
    // brings the answer in, and only what is still unanswered then is marked.
    m_checkingInterrupts = true;
    const auto alive = m_alive;
    // A pass already under way may have pulled before the answer was there, so it is waited for
    // and a new one is run after it.
    if (m_host.isSyncRunning()) co_await m_host.waitForRunningPass();
    if (*alive) co_await m_host.synchronizeNow();
    if (!*alive) co_return;
    m_checkingInterrupts = false;
    QSet<QString> changed;
    for (const QString &id : unanswered())
        if (const auto current = m_parts.todos->todoById(id);
            current && m_parts.todos->markTobbinInterruptUnresponsive(*current))
            changed.insert(id);
    if (!changed.isEmpty()) co_await flushTodoExecutionSyncBatch(changed);
}

namespace {

// In microseconds, to match monotonicMicros: 15 s is 15,000,000. A presence that has not changed
// is published again after this time.
constexpr std::int64_t kPresenceRepublishMicros = 15LL * 1000 * 1000;

bool finishedStatus(const std::optional<QString> &status) {
    return status == QStringLiteral("completed") || status == QStringLiteral("failed") ||
           status == QStringLiteral("requiresAttention");
}

// A todo reassigned away from this worker belongs to its new worker now: nothing this worker runs,
// shows or answers changes it.
bool aimedElsewhere(const std::optional<Todo> &todo, const QString &workerId) {
    const QString target = todo ? todo->tobbinTargetWorkerId().value_or(QString()).trimmed() : QString();
    return !target.isEmpty() && target != workerId;
}

bool sameWorkspace(const QString &a, const QString &b) {
    // Compares the cleaned text of the paths: /w/a/../b/ and /w/b both become /w/b. Links are not
    // resolved, so two routes to one folder through a link count as different workspaces.
    return QDir::cleanPath(a.trimmed()) == QDir::cleanPath(b.trimmed());
}

}  // namespace

// ---- what the root drives ------------------------------------------------------------------------------------

// The ticks return at once; each pass catches its own failures, so nothing escapes here.
void TobbinDispatch::pollMailboxes() { startDetached(consumeMailboxResults()); }

void TobbinDispatch::watchInterrupts() { startDetached(checkTobbinInterruptTimeouts()); }

void TobbinDispatch::claimQueuedTasks() { startDetached(claimQueuedTobbinTasks()); }

QCoro::Task<> TobbinDispatch::notifyResultsFromSync(QList<Todo> todos, QHash<QString, Todo> previous) {
    auto notify = notifyTobbinResultsFromSync(std::move(todos), std::move(previous));
    co_await notify;
}

// ---- the mailbox pass -----------------------------------------------------------------------------------------

QCoro::Task<> TobbinDispatch::consumeMailboxResults() {
    // Started ahead of the guards, so interrupts are checked even during a mailbox pass or with no
    // worker that can run here.
    checkTobbinInterruptTimeouts();
    if (m_consumingMailbox) co_return;
    const QList<TobbinWorker> workers = m_parts.workers->localRunnableTobbinWorkers();
    if (workers.isEmpty()) co_return;
    m_consumingMailbox = true;
    const auto alive = m_alive;
    // Collected across the workers of this pass, so that several results arriving together lead to
    // one tip and one notification, for the newest. Both lists live in this frame, and the worker
    // passes that get their addresses are awaited here.
    QList<TobbinCompletionNotice> completions;
    QList<TobbinResultNotice> results;
    try {
        for (const TobbinWorker &worker : workers) {
            co_await consumeMailboxResultsForWorker(worker, &completions, &results);
            if (!*alive) co_return;
        }
        showTobbinCompletionTip(newestTobbinCompletionNotice(completions));
        co_await notifyTobbinResult(newestTobbinResultNotice(results));
    } catch (...) {
        if (*alive) m_consumingMailbox = false;
        throw;
    }
    if (*alive) m_consumingMailbox = false;
}

QCoro::Task<> TobbinDispatch::consumeMailboxResultsForWorker(TobbinWorker worker,
                                                             QList<TobbinCompletionNotice> *completions,
                                                             QList<TobbinResultNotice> *results) {
    // One reader per worker: the manual status check and the poll must never consume the same
    // results twice.
    if (m_busyWorkers.contains(worker.id)) co_return;
    m_busyWorkers.insert(worker.id);
    const auto alive = m_alive;
    // Tells the handler below whether the host still has to be switched back. Without it, a
    // failure between the two setApplyingRemote calls would leave the host in its applying state.
    bool applying = false;
    try {
        TobbinWorkerService *service = m_parts.workerService;
        const QString w = TobbinWorkspaceAccess(worker.workspacePath).requirePath();
        const TobbinMailboxSnapshot own = co_await service->readMailboxSnapshot(w, worker.id);
        if (!*alive) co_return;
        m_parts.workers->updateTobbinWorkerSnapshot(worker.id, own);
        publishWorkerPresence(own, worker);

        const TobbinMailboxSnapshot everything = co_await service->readMailboxSnapshot(w);
        if (!*alive) co_return;
        const QSet<QString> live = co_await service->readRunningTaskIdsHeldByLiveWorkers(w);
        if (!*alive) co_return;
        const QSet<QString> allRunning(everything.runningTaskIds.cbegin(), everything.runningTaskIds.cend());
        const QSet<QString> allInbox(everything.inboxTaskIds.cbegin(), everything.inboxTaskIds.cend());
        // Running copies that no live worker holds. With running {a, b} and live {b}, a is the
        // orphan.
        const QSet<QString> orphans = allRunning - live;

        QSet<QString> changed;
        // The state changes from here to the matching call are made with the host in its applying
        // state. Their ids are gathered in `changed` and uploaded together by one flush after it
        // ends.
        m_host.setApplyingRemote(true);
        applying = true;
        const bool stale = TobbinRunningRecovery::isWorkerGone(own, *m_parts.clock);
        TodoController &todos = *m_parts.todos;

        // A run still held here for a todo reassigned away is told to stop.
        QStringList abandoned;
        for (const QString &id : own.runningTaskIds)
            if (aimedElsewhere(todos.todoById(id), worker.id)) abandoned.append(id);
        if (!abandoned.isEmpty()) {
            // A control folder that is no real folder refuses the request: the pass goes on.
            try {
                const QSet<QString> requested = co_await service->readInterruptRequestedTaskIds(w);
                for (const QString &id : abandoned) {
                    if (!*alive) co_return;
                    if (!requested.contains(id)) co_await service->requestInterrupt(w, id);
                }
            } catch (...) {
                logFailure(QStringLiteral("Tobbin 中断请求写入失败: "), std::current_exception());
            }
            if (!*alive) co_return;
        }

        if (!stale) {
            for (const QString &id : own.runningTaskIds) {
                const auto todo = todos.todoById(id);
                if (!todo || todo->tobbinExecutionStatus() == QStringLiteral("running") ||
                    aimedElsewhere(todo, worker.id))
                    continue;
                // A run whose result was taken in can leave its copy behind (a delete that stayed
                // blocked, a console closed in between, a worker slowed down between writing its
                // result and deleting its copy): the copy goes, the todo keeps its outcome. A paused
                // todo is never claimed, so a copy of it is the interrupted run's.
                if (finishedStatus(todo->tobbinExecutionStatus()) || todo->tobbinPaused()) {
                    co_await service->discardRunningTask(w, id, true);
                    if (!*alive) co_return;
                    continue;
                }
                todos.setExecutionState(id, QStringLiteral("running"),
                                        QStringLiteral("「") + worker.name + QStringLiteral("」正在执行。"));
                changed.insert(id);
            }
        }
        for (const QString &id : own.inboxTaskIds) {
            const auto todo = todos.todoById(id);
            if (!todo || todo->tobbinExecutionStatus() != QStringLiteral("running") || allRunning.contains(id) ||
                aimedElsewhere(todo, worker.id))
                continue;
            todos.setExecutionState(id, QStringLiteral("queued"),
                                    QStringLiteral("已由「") + worker.name + QStringLiteral("」领取，等待本机执行。"));
            changed.insert(id);
        }

        const QList<TobbinConsumedResult> consumed =
            co_await service->consumeResults(w, worker.agentProvider, worker.id);
        if (!*alive) co_return;
        for (const TobbinConsumedResult &item : consumed) {
            if (!*alive) co_return;
            // One result that cannot be applied stays for the next pass; the later ones go on.
            std::exception_ptr failure;
            try {
                co_await applyResult(item, worker, w, changed, *completions, *results);
            } catch (...) {
                failure = std::current_exception();
            }
            if (!*alive) co_return;
            if (failure) logFailure(QStringLiteral("Tobbin 邮箱轮询失败: "), failure);
        }

        QList<Todo> lost = TobbinRunningRecovery::staleRunningTodos(stale, allInbox, live, orphans, allRunning,
                                                                    todos.todos(), worker.id);
        const QSet<QString> elsewhere = co_await heldByOtherLocalMailboxes(lost, w);
        if (!*alive) co_return;
        lost.removeIf([&](const Todo &todo) { return elsewhere.contains(todo.id); });
        for (const Todo &todo : lost) {
            if (stale || orphans.contains(todo.id)) co_await service->discardRunningTask(w, todo.id);
            if (!*alive) co_return;
            todos.setExecutionState(todo.id, QStringLiteral("requiresAttention"),
                                    TobbinRunningRecovery::staleSummary(stale, worker.name));
            changed.insert(todo.id);
        }

        const QList<TobbinOutstandingExecution> outstanding = co_await service->readOutstandingExecutions(w);
        for (const TobbinOutstandingExecution &copy : outstanding) {
            if (!*alive) co_return;
            if (copy.running || live.contains(copy.taskId)) continue;
            const auto todo = todos.todoById(copy.taskId);
            if (!todo || todo->deletedAt) continue;
            // A queued todo's copy stays, unless it waits for a worker the todo has left.
            const QString owner = copy.ownerWorkerId.value_or(QString()).trimmed();
            const QString target = todo->tobbinTargetWorkerId().value_or(QString()).trimmed();
            const bool leftBehind = !owner.isEmpty() && !target.isEmpty() && owner != target;
            if (todo->tobbinExecutionStatus() == QStringLiteral("queued") && !leftBehind) continue;
            co_await service->discardOutstandingExecution(copy);
        }
        if (!*alive) co_return;
        // Switched back before the flush, which starts a sync pass of its own and can take a
        // while.
        m_host.setApplyingRemote(false);
        applying = false;

        co_await flushTodoExecutionSyncBatch(changed);
        if (!*alive) co_return;
        claimQueuedTobbinTasks();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (*alive) {
            if (applying) m_host.setApplyingRemote(false);
            logFailure(QStringLiteral("Tobbin 邮箱轮询失败: "), error);
            if (isFileSystemError(error)) m_parts.workers->updateTobbinWorkerUnavailable(worker.id);
        }
    }
    // Reached after success and after a handled failure alike; without it the worker would be
    // skipped by later passes.
    if (*alive) m_busyWorkers.remove(worker.id);
}

QCoro::Task<> TobbinDispatch::applyResult(TobbinConsumedResult item, TobbinWorker worker, QString w,
                                          QSet<QString> &changed, QList<TobbinCompletionNotice> &completions,
                                          QList<TobbinResultNotice> &results) {
    const auto alive = m_alive;
    TobbinWorkerService *service = m_parts.workerService;
    TodoController &todos = *m_parts.todos;
    const TobbinMailboxResult &result = item.result;
    // Taken before the state is changed: the notices need the earlier status and the title.
    const auto before = todos.todoById(result.taskId);
    const bool wasRunning = before && before->tobbinExecutionStatus() == QStringLiteral("running");
    const TobbinAgentProvider agent = result.agentProvider.value_or(worker.agentProvider);
    const TobbinExecutionRun run = co_await service->recordConversationRun(agent, result, w);
    if (!*alive) co_return;
    const QString session = result.sessionId.value_or(QString()).trimmed();
    const QString unknown = result.unknownSessionId.value_or(QString());
    // The store is read and written only when the result names a session, either the one it used
    // or one the agent did not know.
    if (!session.isEmpty() || !unknown.isEmpty()) {
        TobbinLocalExecutionState state =
            (co_await m_parts.executionStore->loadFor(result.taskId)).value_or(TobbinLocalExecutionState{});
        if (!*alive) co_return;
        // A reference into `state`, so that the assignments below change the record that is saved.
        std::optional<QString> &stored =
            agent == TobbinAgentProvider::codex ? state.codexThreadId : state.cursorSessionId;
        if (!session.isEmpty()) {
            stored = session;
            state.lastAgentProvider = agent;
        } else if (stored == unknown) {
            // The agent has no record of it: "Continue" would fail the same way again, so the next
            // hand-over starts a new session.
            stored.reset();
        }
        co_await m_parts.executionStore->saveFor(result.taskId, state);
    }
    if (!*alive) co_return;
    if (aimedElsewhere(todos.todoById(result.taskId), worker.id) && !fromWorkerSharingWorkspace(result, w)) {
        // Reassigned away: the new worker's run decides the todo.
        if (result.status == QStringLiteral("interrupted")) co_await service->clearInterruptRequest(w, result.taskId);
        if (*alive) co_await service->confirmResultConsumed(item);
        co_return;
    }
    TobbinExecutionUpdate update;
    update.report = result.report;
    update.endedAt = result.finishedAt;
    update.interruptStage = result.interruptStage;
    update.resumeAvailable = result.resumeAvailable;
    update.appendRun = run;
    todos.setExecutionState(result.taskId, result.status, result.summary, update);
    changed.insert(result.taskId);
    if (before && wasRunning) {
        const Instant finished = result.finishedAt.value_or(m_parts.clock->nowUtc());
        if (result.status == QStringLiteral("completed") || result.status == QStringLiteral("succeeded"))
            completions.append(TobbinCompletionNotice{before->title, finished});
        // Read again because the status the controller stored decides, not the raw text of the
        // result.
        const auto after = todos.todoById(result.taskId);
        if (after && finishedStatus(after->tobbinExecutionStatus()))
            results.append(TobbinResultNotice{before->id, before->title, finished});
    }
    if (result.status == QStringLiteral("interrupted")) co_await service->clearInterruptRequest(w, result.taskId);
    // The file goes only now: a failure before this point leaves the result for the next pass.
    if (*alive) co_await service->confirmResultConsumed(item);
}

// Workers of older versions named none in their results: such a result may come from any local
// worker serving this workspace, and is that worker's answer whichever of them reads it.
bool TobbinDispatch::fromWorkerSharingWorkspace(const TobbinMailboxResult &result, const QString &w) const {
    if (TobbinMailboxIds::sanitizedWorkerId(result.workerId)) return false;
    const auto todo = m_parts.todos->todoById(result.taskId);
    const QString target = todo ? todo->tobbinTargetWorkerId().value_or(QString()).trimmed() : QString();
    const auto owner = localRunnableWorker(target);
    return owner && sameWorkspace(owner->workspacePath.value_or(QString()), w);
}

// Running todos claimed before claims recorded their worker name none: each local worker sees them
// missing from its own mailbox. They are lost only when no other local workspace holds them either.
QCoro::Task<QSet<QString>> TobbinDispatch::heldByOtherLocalMailboxes(QList<Todo> candidates, QString w) {
    QSet<QString> untargeted, held;
    for (const Todo &todo : candidates)
        if (todo.tobbinTargetWorkerId().value_or(QString()).trimmed().isEmpty()) untargeted.insert(todo.id);
    if (untargeted.isEmpty()) co_return held;
    const auto alive = m_alive;
    QStringList seen{w};
    for (const TobbinWorker &other : m_parts.workers->localRunnableTobbinWorkers()) {
        const QString path = other.workspacePath.value_or(QString()).trimmed();
        // Reads each workspace once and skips the caller's own. From /w/one, with workers in
        // /w/one, /w/two and /w/two/, only /w/two is read.
        if (std::any_of(seen.cbegin(), seen.cend(), [&](const QString &s) { return sameWorkspace(s, path); })) continue;
        seen.append(path);
        try {
            const TobbinMailboxSnapshot snapshot = co_await m_parts.workerService->readMailboxSnapshot(path);
            if (!*alive) co_return held;
            for (const QString &id : snapshot.inboxTaskIds + snapshot.runningTaskIds)
                if (untargeted.contains(id)) held.insert(id);
        } catch (...) {
            // A workspace that cannot be read now may still hold them: nothing is declared lost on a guess.
            co_return untargeted;
        }
    }
    co_return held;
}

// ---- presence -------------------------------------------------------------------------------------------------

QCoro::Task<> TobbinDispatch::publishWorkerPresence(TobbinMailboxSnapshot snapshot, TobbinWorker worker) {
    SyncEngine *engine = m_host.syncEngine();
    if (!engine || !m_host.canUseSync()) co_return;
    const TobbinWorkerPresence presence = m_parts.workerService->describeWorkerStatus(snapshot).presence;
    // On the monotonic clock: the wall clock moved back an hour would hold the next one back as long.
    const std::int64_t now = m_parts.clock->monotonicMicros();
    // Due on the first call, on a changed presence, or 15 s after the last one. Published at 0 s,
    // an unchanged presence is held back at 12 s (12,000,000 is below 15,000,000) and goes out at
    // 15 s, while a change goes out at once.
    const auto last = m_presencePublishedAt.constFind(worker.id);
    const bool due = last == m_presencePublishedAt.cend() || m_presenceStatus.value(worker.id) != presence ||
                     now - *last >= kPresenceRepublishMicros;
    if (!due) co_return;
    // Noted before the wait for the device id, so a second call made during it does not publish
    // the same presence again.
    m_presencePublishedAt.insert(worker.id, now);
    m_presenceStatus.insert(worker.id, presence);
    const auto alive = m_alive;
    const QString deviceId = co_await m_parts.deviceIdentity->currentId();
    if (!*alive) co_return;
    // A snapshot without a heartbeat falls back to the last one seen from this worker. If there
    // has been none, no record is sent, as it would have no heartbeat time to give.
    if (snapshot.heartbeatAt) m_presenceHeartbeatAt.insert(worker.id, snapshot.heartbeatAt->toUtc());
    const auto heartbeat = m_presenceHeartbeatAt.constFind(worker.id);
    if (heartbeat == m_presenceHeartbeatAt.cend()) co_return;

    TobbinWorkerPresenceRecord record;
    record.deviceId = deviceId;
    record.deviceName = desktopDeviceName();
    record.platform = TobbinWorkerPresenceRecord::kDesktopPlatform;
    record.heartbeatAt = *heartbeat;
    record.presence = presence;
    record.agentProvider = tobbinAgentProviderName(worker.agentProvider);
    record.runningTaskCount = snapshot.runningTaskIds.size();
    record.inboxTaskCount = snapshot.inboxTaskIds.size();
    record.workerId = worker.id;
    record.workerName = worker.name;
    const OrderedJsonObject payload = OrderedJsonObject::of(record);
    // The id joins device and worker, for example dev1__w2, so the same worker seen from two
    // devices has two records and a new one replaces its own predecessor.
    co_await engine->queueUpsert(QStringLiteral("tobbin_worker"), payload, deviceId + QStringLiteral("__") + worker.id);
    if (*alive) m_host.scheduleDebouncedSync();
}

void TobbinDispatch::clearPresence() {
    // With all three emptied, the next snapshot of a worker counts as its first and is due at
    // once, and no heartbeat from before is reused.
    m_presencePublishedAt.clear();
    m_presenceStatus.clear();
    m_presenceHeartbeatAt.clear();
}

// ---- notices --------------------------------------------------------------------------------------------------

void TobbinDispatch::showTobbinCompletionTip(const std::optional<TobbinCompletionNotice> &notice) {
    if (!notice) return;
    m_host.showCompletionTip(m_host.currentL10n().todoCompletedTip(notice->title));
}

QCoro::Task<> TobbinDispatch::notifyTobbinResult(std::optional<TobbinResultNotice> notice) {
    if (!notice || !m_parts.reminders || !m_parts.settings->tobbinResultNotifications()) co_return;
    const auto todo = m_parts.todos->todoById(notice->todoId);
    if (!todo) co_return;
    // requiresAttention shares the failed wording. Other statuses get the done text.
    const bool failed = todo->tobbinExecutionStatus() == QStringLiteral("failed") ||
                        todo->tobbinExecutionStatus() == QStringLiteral("requiresAttention");
    const AppLocalizations &l10n = m_host.currentL10n();
    const QString name = supervisorName();
    const QString title =
        failed ? l10n.tobbinResultNotificationFailedTitle(name) : l10n.tobbinResultNotificationDoneTitle(name);
    const QString body = failed ? l10n.tobbinResultNotificationFailedBody(notice->title)
                                : l10n.tobbinResultNotificationDoneBody(notice->title);
    try {
        co_await m_parts.reminders->showTobbinResult(todo->id, title, body);
    } catch (...) {
        logFailure(QStringLiteral("ZIzod结果通知发送失败："), std::current_exception());
    }
}

QCoro::Task<> TobbinDispatch::notifyTobbinResultsFromSync(QList<Todo> todos, QHash<QString, Todo> previous) {
    if (!m_parts.settings->tobbinResultNotifications()) co_return;
    QList<TobbinResultNotice> notices;
    for (const Todo &todo : todos) {
        if (!todo.isTobbinTask || !finishedStatus(todo.tobbinExecutionStatus())) continue;
        const auto before = previous.constFind(todo.id);
        if (before == previous.cend() || before->tobbinExecutionStatus() == todo.tobbinExecutionStatus()) continue;
        // Without an end time, the present moment stands in when the newest notice is chosen.
        notices.append(
            TobbinResultNotice{todo.id, todo.title, todo.tobbinExecutionEndedAt().value_or(m_parts.clock->nowUtc())});
    }
    auto notify = notifyTobbinResult(newestTobbinResultNotice(notices));
    co_await notify;
}
