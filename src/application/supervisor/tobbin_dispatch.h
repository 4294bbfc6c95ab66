#pragma once

#include "application/supervisor/supervisor_dispatch_loop.h"
#include "application/supervisor/tobbin_dispatch_host.h"
#include "data/sync/tobbin_claim_gateway.h"
#include "core/clock.h"
#include "domain/tobbin/tobbin_execution.h"
#include "domain/tobbin/tobbin_queue.h"
#include "domain/tobbin/tobbin_worker_presence.h"
#include "domain/tobbin/tobbin_worker.h"
#include "domain/todo/todo.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class DeviceIdentity;
class ListsController;
class SettingsController;
class TobbinWorkersController;
class TobbinLocalExecutionStore;
struct TobbinConsumedResult;
struct TobbinMailboxResult;
class TobbinWorkerService;
class TodoController;
class TodoReminderService;

// What a reassignment did, so the screen can say so.
enum class TobbinReassignOutcome {
    refused,                 // not a supervisor todo: nothing changed
    requeued,                // queued for the new worker
    requeuedInterrupted,     // was running elsewhere: the old run was told to stop here, then queued
    requeuedInterruptLater,  // was running on another device: that device stops it when it syncs
    stillRunning,            // already running on the chosen worker: left running
    retargeted,              // a completed todo: aimed at the new worker, not queued
};

// The long-lived objects the dispatch loop works with; the root owns them all.
struct TobbinDispatchParts {
    TodoController *todos = nullptr;
    SettingsController *settings = nullptr;
    TobbinWorkersController *workers = nullptr;
    ListsController *lists = nullptr;
    TobbinWorkerService *workerService = nullptr;
    TobbinLocalExecutionStore *executionStore = nullptr;
    DeviceIdentity *deviceIdentity = nullptr;
    TodoReminderService *reminders = nullptr;  // none: no result notifications
    std::shared_ptr<Clock> clock;
};

// The supervisor's dispatch loop on this device: hands todos to workers, claims queued tasks
// through the backend, writes them into workspace mailboxes, turns what the mailboxes show back
// into the todos' execution state, and carries the task and worker controls. The root state hosts
// it: it runs the timers and sync passes and calls in here.
//
// Everything runs on the UI thread; busy flags, not locks, keep passes from overlapping.
class TobbinDispatch : public SupervisorDispatchLoop {
public:
    static inline const QString kNoAvailableWorker = QStringLiteral("__TOBBIN_NO_AVAILABLE_WORKER__");
    static inline const QString kTaskAlreadyRunning = kTobbinTaskAlreadyRunning;
    static inline const QString kLocalEnqueueFailedMessage =
        QStringLiteral("已加入执行队列，但写入本机工作区失败，将等待自动领取。");

    TobbinDispatch(TobbinDispatchHost &host, TobbinDispatchParts parts);
    ~TobbinDispatch() override;

    // ---- what the root's timers and sync passes drive ------------------------------------------
    void pollMailboxes() override;
    void watchInterrupts() override;
    void claimQueuedTasks() override;
    QCoro::Task<> notifyResultsFromSync(QList<Todo> todos, QHash<QString, Todo> previous) override;

    // ---- hand-over -------------------------------------------------------------------------------
    // A message for the user or one of the two sentinels; never raises for a mailbox failure.
    QCoro::Task<QString> queueTobbinTask(Todo todo, std::optional<TobbinWorker> worker = std::nullopt);
    QCoro::Task<QString> queueTobbinTaskWithoutWorker(Todo todo);
    QCoro::Task<bool> isTodoRunningInLocalWorker(TobbinWorker worker, QString todoId);
    // AppError workerNoWorkspace without a workspace path; file failures pass on.
    QCoro::Task<TobbinEnqueueDecision> enqueueToLocalMailbox(Todo todo, TobbinWorker worker,
                                                             std::optional<QString> conversationId = std::nullopt);

    // ---- claiming ----------------------------------------------------------------------------------
    static constexpr std::chrono::milliseconds kClaimTimeout{15000};
    static constexpr std::int64_t kInterruptAnswerMicros = 30LL * 1000 * 1000;

    // Carries synced interrupt and steer requests into each local worker's mailbox, then claims
    // what each may take. A pass asked for while one runs only starts the interrupt check.
    QCoro::Task<> claimQueuedTobbinTasks();
    QCoro::Task<> claimQueuedForWorker(TobbinWorker worker);
    bool canLocalWorkerClaim(const Todo &todo, const TobbinWorker &worker) const;
    QCoro::Task<> claimAndEnqueue(Todo todo, TobbinWorker worker);
    QCoro::Task<> applySyncedInterruptRequests(TobbinWorker worker);
    // Marks running tasks whose interrupt request has gone unanswered for 30 s.
    QCoro::Task<> checkTobbinInterruptTimeouts();
    bool isClaiming() const { return m_claiming; }

    // ---- mailbox pass, presence and notices -------------------------------------------------------
    // One pass over every local runnable worker's mailbox, then one tip and one notification.
    QCoro::Task<> consumeMailboxResults();
    bool isConsumingMailbox() const { return m_consumingMailbox; }
    // One worker; skipped while another reader holds the same worker.
    QCoro::Task<> consumeMailboxResultsForWorker(TobbinWorker worker, QList<TobbinCompletionNotice> *completions,
                                                 QList<TobbinResultNotice> *results);
    // At a change of presence, else at most once per 15 s per worker, once a heartbeat was seen.
    QCoro::Task<> publishWorkerPresence(TobbinMailboxSnapshot snapshot, TobbinWorker worker);
    // What an account workspace switch forgets.
    void clearPresence();
    void forgetWorkerPresence() override { clearPresence(); }
    static QString desktopDeviceName() { return TobbinWorkerPresenceRecord::kDesktopDeviceName; }
    void showTobbinCompletionTip(const std::optional<TobbinCompletionNotice> &notice);
    QCoro::Task<> notifyTobbinResult(std::optional<TobbinResultNotice> notice);
    // Notices for supervisor todos a sync pass finished; `previous` holds the todos before it, by id.
    QCoro::Task<> notifyTobbinResultsFromSync(QList<Todo> todos, QHash<QString, Todo> previous);

    // ---- execution flush --------------------------------------------------------------------------
    // Queues the batch's todos (and any other changed todo) for sync and runs a sync pass.
    QCoro::Task<> flushTodoExecutionSyncBatch(QSet<QString> todoIds);
    QCoro::Task<> flushTodoExecutionSync(QString todoId);

    // ---- task and worker controls -----------------------------------------------------------------
    // The refusal text while the worker still runs tasks; none once it is deleted.
    QCoro::Task<std::optional<QString>> deleteTobbinWorker(TobbinWorker worker);
    // Takes the worker's unfinished, not running todos off it; the number released.
    QCoro::Task<int> releaseTobbinWorkerTasks(TobbinWorker worker);
    QCoro::Task<TobbinReassignOutcome> reassignTobbinWorker(Todo todo, TobbinWorker worker);
    // The message for the user, in the settings language.
    QString reassignMessage(TobbinReassignOutcome outcome, const TobbinWorker &worker) const;
    QCoro::Task<bool> stopTobbinQueuedTask(Todo todo);
    QCoro::Task<bool> steerTobbinTask(Todo todo, QString note);
    QCoro::Task<bool> requestTobbinInterrupt(Todo todo);
    // False when a check runs or the manual refresh cooldown refuses; sync failures and
    // syncAlreadyRunning pass on, with the status-check flag already off.
    QCoro::Task<bool> checkTobbinStatus(std::optional<QString> workerId = std::nullopt);
    // Deletes the todo's inbox copies in every local workspace; running copies stay.
    QCoro::Task<> discardPendingMailboxCopies(QString todoId);

    // "Worker" for a blank name.
    static QString workerLabel(const TobbinWorker &worker);

private:
    QString supervisorName() const;
    std::optional<TobbinWorker> localRunnableWorker(const QString &workerId) const;
    // The todo's target agent when it names one exactly (trimmed), else the worker's.
    static TobbinAgentProvider agentFor(const Todo &todo, const TobbinWorker &worker);
    // Requeued without "Continue": the next run starts a new agent session.
    static bool asksForFreshStart(const Todo &todo);
    // The stored session the todo's next run continues, when it is a valid id and no fresh start
    // was asked for.
    QCoro::Task<std::optional<QString>> resumeSessionFor(Todo todo, TobbinAgentProvider agent);
    QCoro::Task<> queueTodoUpsert(Todo todo);
    void startSync();
    std::optional<TobbinWorker> firstOnlineLocalWorker() const;
    // The local runnable worker aimed at, else the first local runnable worker.
    std::optional<TobbinWorker> workerForRunningTodo(const Todo &todo) const;
    Todo currentCopy(const Todo &todo) const;
    // One consumed result into its todo, the conversation index and the session store; notes the
    // id and the notices. A failure leaves the result file for the next pass.
    QCoro::Task<> applyResult(TobbinConsumedResult item, TobbinWorker worker, QString w, QSet<QString> &changed,
                              QList<TobbinCompletionNotice> &completions, QList<TobbinResultNotice> &results);
    bool fromWorkerSharingWorkspace(const TobbinMailboxResult &result, const QString &w) const;
    // The untargeted ones of these todos that another local workspace's inbox or running folder holds.
    QCoro::Task<QSet<QString>> heldByOtherLocalMailboxes(QList<Todo> candidates, QString w);
    QSet<QString> releaseAssignments(const TobbinWorker &worker);
    QCoro::Task<> discardPendingMailboxCopiesOf(QSet<QString> todoIds);
    QCoro::Task<TobbinClaimResult> claimWithTimeout(TobbinClaimGateway *gateway, QString deviceId, QString executionId,
                                                    QString taskId, QString workerId);

    TobbinDispatchHost &m_host;
    TobbinDispatchParts m_parts;
    // Lets a detached step notice that the dispatch is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_claiming = false;
    bool m_consumingMailbox = false;
    bool m_checkingInterrupts = false;
    QSet<QString> m_busyWorkers;  // workers whose results are being consumed
    QHash<QString, std::int64_t> m_presencePublishedAt;  // monotonic
    QHash<QString, TobbinWorkerPresence> m_presenceStatus;
    QHash<QString, Instant> m_presenceHeartbeatAt;
};
