#pragma once

#include "core/instant.h"
#include "domain/tobbin/tobbin_execution.h"
#include "domain/tobbin/tobbin_worker_presence.h"
#include "domain/todo/chunked_todos.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <optional>

struct Todo;

// The claim-order view of one supervisor todo.
struct TobbinQueueEntry {
    QString todoId;
    TobbinExecutionStatus status = TobbinExecutionStatus::waiting;
    std::optional<QString> targetWorkerId;  // none or blank: any worker
    std::optional<Instant> queuedAt;
    std::int64_t queueOrder = 0;  // 1 and above is an explicit position; 0 or less is none
    bool paused = false;
    bool interruptRequested = false;

    // The entry of a todo (callers pick the todos: handed over, not deleted, not completed).
    static TobbinQueueEntry fromTodo(const Todo &todo);

    friend bool operator==(const TobbinQueueEntry &, const TobbinQueueEntry &) = default;
};

// One task file of a todo found in a workspace mailbox.
struct TobbinOutstandingExecution {
    QString taskId;  // the todo id
    QString path;
    std::optional<QString> ownerWorkerId;
    bool running = false;  // in a running folder rather than an inbox

    friend bool operator==(const TobbinOutstandingExecution &, const TobbinOutstandingExecution &) = default;
};

enum class TobbinClaimArbitration { claim, skip, supersede };
enum class TobbinEnqueueDecision { enqueue, rejectRunning };
enum class TobbinQueueGroup { pending, queued, running, needsAttention, review, completed };

namespace TobbinClaimOrder {
// The ids `workerId` may claim, in claim order: queued, not paused, no interrupt requested, and
// untargeted or targeted at this worker (both trimmed); targeted entries first, each part sorted by
// compareQueuePosition.
QStringList claimableTodoIds(const QList<TobbinQueueEntry> &entries, const QString &workerId);
// Explicit position (1 and above, smaller first, before none), then queue time (earlier first, a
// time before none), then todo id.
int compareQueuePosition(const TobbinQueueEntry &a, const TobbinQueueEntry &b);
}  // namespace TobbinClaimOrder

namespace TobbinClaimPolicy {
// claim without copies; skip as soon as a copy has no owner, is owned by the claimer, by an
// unknown worker or by an online one; supersede when every copy belongs to a known offline worker.
TobbinClaimArbitration arbitrate(const QString &workerId, const QSet<QString> &knownWorkerIds,
                                 const QSet<QString> &onlineWorkerIds, const QList<TobbinOutstandingExecution> &copies);
}  // namespace TobbinClaimPolicy

namespace TobbinEnqueuePolicy {
// The copies not running and not at the target path, in order: they go before a new task file is written.
QList<TobbinOutstandingExecution> copiesToDiscard(const QString &targetPath,
                                                  const QList<TobbinOutstandingExecution> &copies);
}  // namespace TobbinEnqueuePolicy

namespace TobbinRunningRecovery {
// A worker is gone when its mailbox has no heartbeat, or one more than 300 s old (or ahead), by
// the snapshot's age of it.
bool isWorkerGone(const TobbinMailboxSnapshot &snapshot, const Clock &clock);
// The supervisor todos of this worker (or untargeted) marked running whose execution is lost.
QList<Todo> staleRunningTodos(bool workerGone, const QSet<QString> &inboxIds, const QSet<QString> &liveRunningIds,
                              const QSet<QString> &orphanRunningIds, const QSet<QString> &runningIds,
                              const ChunkedTodos &todos, const QString &workerId);
// The summary a stale todo is left with.
QString staleSummary(bool workerGone, const QString &workerName);
}  // namespace TobbinRunningRecovery

// The text reported when a todo is already running under a live worker.
inline const QString kTobbinTaskAlreadyRunning = QStringLiteral("__TOBBIN_TASK_ALREADY_RUNNING__");

// The heading a supervisor todo is listed under.
TobbinQueueGroup tobbinQueueGroupFor(TobbinExecutionStatus status, bool todoCompleted);
