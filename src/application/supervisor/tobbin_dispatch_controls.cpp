// The task and worker controls the screens call: delete and release workers, reassign, stop,
// steer, interrupt and the manual status check.
#include "application/supervisor/tobbin_dispatch.h"

#include "application/supervisor/tobbin_dispatch_failures.h"

#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_error.h"
#include "l10n/app_localizations.h"
#include "platform/desktop_execution/tobbin_worker_service.h"
#include "platform/desktop_execution/tobbin_workspace_access.h"

using namespace tobbin_dispatch;

namespace {

bool isLiveSupervisorTodo(const Todo &todo) { return todo.isTobbinTask && !todo.deletedAt; }

// A missing target and a blank one both come out as the empty string, so callers need a single
// isEmpty() test for "aimed at nobody".
QString targetOf(const Todo &todo) { return todo.tobbinTargetWorkerId().value_or(QString()).trimmed(); }

bool isRunning(const Todo &todo) { return todo.tobbinExecutionStatus() == QStringLiteral("running"); }

}  // namespace

Todo TobbinDispatch::currentCopy(const Todo &todo) const { return m_parts.todos->todoById(todo.id).value_or(todo); }

// With local workers A and B, target B gives B, while a target C or no target gives A. None comes
// back only when no local worker is runnable.
std::optional<TobbinWorker> TobbinDispatch::workerForRunningTodo(const Todo &todo) const {
    const QList<TobbinWorker> local = m_parts.workers->localRunnableTobbinWorkers();
    const QString target = todo.tobbinTargetWorkerId().value_or(QString());
    for (const TobbinWorker &w : local)
        if (w.id == target) return w;
    if (local.isEmpty()) return std::nullopt;
    return local.first();
}

// ---- workers --------------------------------------------------------------------------------------------------

QSet<QString> TobbinDispatch::releaseAssignments(const TobbinWorker &worker) {
    QSet<QString> released;
    for (const Todo &todo : m_parts.todos->todos()) {
        if (!isLiveSupervisorTodo(todo) || targetOf(todo) != worker.id) continue;
        if (m_parts.todos->releaseTobbinWorkerAssignment(todo)) released.insert(todo.id);
    }
    return released;
}

QCoro::Task<std::optional<QString>> TobbinDispatch::deleteTobbinWorker(TobbinWorker worker) {
    int running = 0;
    for (const Todo &todo : m_parts.todos->todos())
        if (isLiveSupervisorTodo(todo) && isRunning(todo) && targetOf(todo) == worker.id) ++running;
    if (running > 0)
        co_return QStringLiteral("「") + worker.name + QStringLiteral("」还有 ") + QString::number(running) +
            QStringLiteral(" 条任务在执行，先中断或等它跑完再删除。");

    const QSet<QString> released = releaseAssignments(worker);
    // The copies go while the worker is still known: a copy owned by a worker nobody knows any
    // more is never claimed again, so a released todo would be stuck.
    const auto alive = m_alive;
    co_await discardPendingMailboxCopiesOf(released);
    if (!*alive) co_return std::nullopt;
    m_parts.workers->deleteTobbinWorker(worker.id);
    if (!released.isEmpty()) co_await flushTodoExecutionSyncBatch(released);
    co_return std::nullopt;
}

QCoro::Task<int> TobbinDispatch::releaseTobbinWorkerTasks(TobbinWorker worker) {
    const QSet<QString> released = releaseAssignments(worker);
    // Nothing released: no mailbox is read and no sync pass is started.
    if (released.isEmpty()) co_return 0;
    // The worker's own inbox copies would make every claim skip the released todos.
    const auto alive = m_alive;
    co_await discardPendingMailboxCopiesOf(released);
    if (*alive) co_await flushTodoExecutionSyncBatch(released);
    // The set lives in the coroutine, not in the dispatch, so the count can be returned even when
    // the dispatch went away during the clean-up.
    co_return static_cast<int>(released.size());
}

QCoro::Task<> TobbinDispatch::discardPendingMailboxCopies(QString todoId) {
    auto discard = discardPendingMailboxCopiesOf(QSet<QString>{todoId});
    co_await discard;
}

QCoro::Task<> TobbinDispatch::discardPendingMailboxCopiesOf(QSet<QString> todoIds) {
    if (todoIds.isEmpty()) co_return;
    TobbinWorkerService *service = m_parts.workerService;
    // Copied before the first suspension: after an await the dispatch may be destroyed, and
    // reading m_alive itself would then touch freed memory. The other controls use the same
    // pattern.
    const auto alive = m_alive;
    for (const TobbinWorker &worker : m_parts.workers->localRunnableTobbinWorkers()) {
        // The try sits inside the loop, so an unreadable workspace is logged and the remaining
        // workspaces are still cleaned.
        try {
            const QString w = TobbinWorkspaceAccess(worker.workspacePath).requirePath();
            const QList<TobbinOutstandingExecution> copies = co_await service->readOutstandingExecutions(w);
            for (const TobbinOutstandingExecution &copy : copies) {
                if (!*alive) co_return;
                if (!copy.running && todoIds.contains(copy.taskId)) co_await service->discardOutstandingExecution(copy);
            }
            if (!*alive) co_return;
        } catch (...) {
            logFailure(QStringLiteral("Tobbin 改派后清理旧副本失败: "), std::current_exception());
        }
    }
}

// ---- tasks ----------------------------------------------------------------------------------------------------

QCoro::Task<TobbinReassignOutcome> TobbinDispatch::reassignTobbinWorker(Todo todo, TobbinWorker worker) {
    // A snapshot from before the change. It keeps telling the old target and state after the
    // controller has stored the new worker, which the steps below rely on.
    const Todo current = currentCopy(todo);
    const bool wasRunning = isRunning(current);
    const bool workerChanged = worker.id.trimmed() != targetOf(current);
    // Only the worker that really runs it: interrupting another local worker would say "stopped"
    // for a run that goes on elsewhere.
    std::optional<TobbinWorker> oldWorker;
    if (wasRunning)
        oldWorker =
            targetOf(current).isEmpty() ? workerForRunningTodo(current) : localRunnableWorker(targetOf(current));
    // A refusal returns here, before the execution state, the mailboxes or sync are touched.
    if (!m_parts.todos->reassignTobbinWorker(current, tobbinAgentProviderName(worker.agentProvider),
                                             worker.homeDeviceId.value_or(QString()), worker.id, worker.name))
        co_return TobbinReassignOutcome::refused;

    TobbinReassignOutcome outcome = TobbinReassignOutcome::requeued;
    const auto alive = m_alive;
    // Tested first, so a task running on A and reassigned to A keeps its execution state.
    // Reassigned to B, it goes on to be queued and then interrupted.
    if (wasRunning && !workerChanged) {
        outcome = TobbinReassignOutcome::stillRunning;
    } else if (current.status == TodoStatus::completed) {
        outcome = TobbinReassignOutcome::retargeted;
    } else {
        // Queued for the new worker, exactly as a hand-over would queue it.
        TobbinExecutionUpdate update;
        update.targetWorkerId = worker.id;
        update.targetWorkerName = worker.name;
        update.targetDeviceId = worker.homeDeviceId.value_or(QString());
        update.targetAgentProvider = tobbinAgentProviderName(worker.agentProvider);
        update.targetSystemPrompt = worker.systemPrompt;
        // There is no await between the reassignment and this call, so no other coroutine on the
        // UI thread sees the new target with the old execution state.
        m_parts.todos->setExecutionState(
            current.id, QStringLiteral("queued"),
            QStringLiteral("已加入云端执行队列，等待「") + workerLabel(worker) + QStringLiteral("」领取。"), update);
    }
    if (wasRunning && workerChanged) {
        // The old run must stop: its result would otherwise land on the todo's new state. Whatever
        // it still writes is recorded as a run of a worker the todo has left (mailbox pass).
        outcome = TobbinReassignOutcome::requeuedInterruptLater;
        if (oldWorker) {
            try {
                // The outcome improves to requeuedInterrupted only after this write returns. If it
                // throws, the error is logged and the message stays at "later", so the user is not
                // told that the run was stopped.
                co_await m_parts.workerService->requestInterruptForWorker(*oldWorker, current.id);
                outcome = TobbinReassignOutcome::requeuedInterrupted;
            } catch (...) {
                logFailure(QStringLiteral("Tobbin 中断请求写入失败: "), std::current_exception());
            }
        }
    }
    if (*alive) co_await discardPendingMailboxCopies(current.id);
    if (*alive) co_await flushTodoExecutionSync(current.id);
    co_return outcome;
}

QString TobbinDispatch::reassignMessage(TobbinReassignOutcome outcome, const TobbinWorker &worker) const {
    const AppLocalizations &l10n = m_host.currentL10n();
    const QHash<QString, QString> args{{QStringLiteral("name"), workerLabel(worker)},
                                       {QStringLiteral("supervisor"), supervisorName()}};
    // There is no default case, so a compiler with switch warnings on can point out an outcome
    // added without a text.
    switch (outcome) {
    case TobbinReassignOutcome::refused: return l10n.text(QStringLiteral("tobbinReassignRefused"), args);
    case TobbinReassignOutcome::requeued: return l10n.text(QStringLiteral("tobbinReassignRequeued"), args);
    case TobbinReassignOutcome::requeuedInterrupted:
        return l10n.text(QStringLiteral("tobbinReassignInterrupted"), args);
    case TobbinReassignOutcome::requeuedInterruptLater:
        return l10n.text(QStringLiteral("tobbinReassignInterruptLater"), args);
    case TobbinReassignOutcome::stillRunning: return l10n.text(QStringLiteral("tobbinReassignStillRunning"), args);
    case TobbinReassignOutcome::retargeted: return l10n.text(QStringLiteral("tobbinReassignRetargeted"), args);
    }
    return {};
}

QCoro::Task<bool> TobbinDispatch::stopTobbinQueuedTask(Todo todo) {
    const Todo current = currentCopy(todo);
    if (!m_parts.todos->stopTobbinQueue(current)) co_return false;
    const auto alive = m_alive;
    co_await discardPendingMailboxCopies(current.id);
    if (*alive) co_await flushTodoExecutionSync(current.id);
    co_return true;
}

QCoro::Task<bool> TobbinDispatch::steerTobbinTask(Todo todo, QString note) {
    const Todo current = currentCopy(todo);
    const QString trimmed = note.trimmed();
    if (trimmed.isEmpty() || !isRunning(current)) co_return false;
    bool delivered = false;
    const auto alive = m_alive;
    if (const auto worker = workerForRunningTodo(current)) {
        try {
            co_await m_parts.workerService->steerTaskForWorker(*worker, current.id, trimmed);
            delivered = true;
        } catch (...) {
            logFailure(QStringLiteral("Tobbin 补充说明写入失败: "), std::current_exception());
        }
        if (!*alive) co_return false;
    }
    m_parts.todos->requestTobbinSteer(currentCopy(current), trimmed);
    // Not delivered here: the request stays on the todo and the owning device writes it.
    if (delivered) m_parts.todos->clearTobbinSteerRequest(currentCopy(current));
    co_await flushTodoExecutionSync(current.id);
    co_return true;
}

QCoro::Task<bool> TobbinDispatch::requestTobbinInterrupt(Todo todo) {
    const Todo current = currentCopy(todo);
    if (!isRunning(current)) co_return false;
    const auto alive = m_alive;
    if (const auto worker = workerForRunningTodo(current)) {
        try {
            co_await m_parts.workerService->requestInterruptForWorker(*worker, current.id);
        } catch (...) {
            logFailure(QStringLiteral("Tobbin 中断请求写入失败: "), std::current_exception());
        }
        if (!*alive) co_return false;
    }
    m_parts.todos->requestTobbinInterrupt(currentCopy(current));
    co_await flushTodoExecutionSync(current.id);
    co_return true;
}

// ---- the manual status check ----------------------------------------------------------------------------------

QCoro::Task<bool> TobbinDispatch::checkTobbinStatus(std::optional<QString> workerId) {
    TobbinWorkersController &pool = *m_parts.workers;
    // Tested before the cooldown, which restarts whenever it allows a refresh: a call during a
    // running check must not use it up.
    if (pool.checkingTobbinStatus()) co_return false;
    if (!m_host.tryAcquireManualRefresh()) co_return false;
    // Set before the first await, so a second call made while this one is suspended stops at the
    // test above.
    pool.setCheckingTobbinStatus(true, workerId);
    const auto alive = m_alive;
    // Keeps the error until the flag is off again; leaving directly from the try block would keep
    // later checks refused.
    std::exception_ptr failure;
    try {
        if (m_host.canUseSync()) {
            const bool free = co_await m_host.waitForRunningPass();
            if (!*alive) co_return false;
            // Reached when a pass still runs after the wait of up to 30 s (60 times 500 ms). The
            // catch below takes it, so the flag is still cleared.
            if (!free) throw AppError(AppErrorCode::syncAlreadyRunning);
            // With true a sync failure is thrown here, and the mailboxes are then not read in this
            // check.
            co_await m_host.synchronizeNow(true);
            if (!*alive) co_return false;
        }
        QList<TobbinWorker> workers;
        // Without an id the runnable local workers are read. A named worker needs only a local
        // workspace, and an unknown id leaves the list empty, so the check still syncs and returns
        // true.
        if (!workerId) {
            workers = pool.localRunnableTobbinWorkers();
        } else {
            for (const TobbinWorker &w : pool.tobbinWorkers())
                if (w.id == *workerId && w.hasLocalWorkspace()) workers.append(w);
        }
        QList<TobbinCompletionNotice> completions;
        QList<TobbinResultNotice> results;
        // Shares the per-worker busy flag with the poll: a worker the poll is reading right now is
        // left to it, and its pass shows what it consumed.
        for (const TobbinWorker &worker : workers) {
            co_await consumeMailboxResultsForWorker(worker, &completions, &results);
            if (!*alive) co_return false;
        }
        // The notices of all workers are gathered first, so several finished tasks give one tip
        // and one notification, each for the newest.
        showTobbinCompletionTip(newestTobbinCompletionNotice(completions));
        co_await notifyTobbinResult(newestTobbinResultNotice(results));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return false;
    pool.setCheckingTobbinStatus(false);
    if (failure) std::rethrow_exception(failure);
    co_return true;
}
