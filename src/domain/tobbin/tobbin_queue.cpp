#include "domain/tobbin/tobbin_queue.h"

#include "domain/tobbin/tobbin_worker_presence.h"
#include "domain/todo/todo.h"

TobbinQueueEntry TobbinQueueEntry::fromTodo(const Todo &todo) {
    // The values are matched to the fields by position, so this order must follow the declaration
    // in TobbinQueueEntry.
    return TobbinQueueEntry{todo.id,
                            tobbinExecutionStatusFromRaw(todo.tobbinExecutionStatus()),
                            todo.tobbinTargetWorkerId(),
                            todo.tobbinQueuedAt(),
                            todo.tobbinQueueOrder(),
                            todo.tobbinPaused(),
                            todo.tobbinInterruptRequestedAt().has_value()};
}

namespace TobbinClaimOrder {

int compareQueuePosition(const TobbinQueueEntry &a, const TobbinQueueEntry &b) {
    const bool aPositioned = a.queueOrder >= 1, bPositioned = b.queueOrder >= 1;
    // Equal positions do not decide here but fall through to the queue time. Orders 2, 0 and 1
    // sort as 1, 2, 0, since 0 is no position.
    if (aPositioned && bPositioned && a.queueOrder != b.queueOrder) return a.queueOrder < b.queueOrder ? -1 : 1;
    if (aPositioned != bPositioned) return aPositioned ? -1 : 1;
    // Two equal times, or two missing ones, leave the decision to the id.
    if (a.queuedAt && b.queuedAt) {
        if (a.queuedAt->isBefore(*b.queuedAt)) return -1;
        if (a.queuedAt->isAfter(*b.queuedAt)) return 1;
    } else if (a.queuedAt.has_value() != b.queuedAt.has_value()) {
        return a.queuedAt ? -1 : 1;
    }
    // The id makes the order total: the result is 0 only for entries with the same id, so the
    // sorted order does not hang on the input order.
    const int byId = QString::compare(a.todoId, b.todoId);
    return byId < 0 ? -1 : (byId > 0 ? 1 : 0);
}

QStringList claimableTodoIds(const QList<TobbinQueueEntry> &entries, const QString &workerId) {
    const QString worker = workerId.trimmed();
    // The pointers refer to elements of entries, which stays unchanged for the whole call.
    QList<const TobbinQueueEntry *> targeted, open;
    for (const TobbinQueueEntry &e : entries) {
        if (e.status != TobbinExecutionStatus::queued || e.paused || e.interruptRequested) continue;
        // A missing target and a blank one both become empty and go to the open part. A blank
        // workerId therefore gets open entries and no targeted ones.
        const QString target = e.targetWorkerId.value_or(QString()).trimmed();
        if (target.isEmpty())
            open.append(&e);
        else if (!worker.isEmpty() && worker == target)
            targeted.append(&e);
    }
    auto byPosition = [](const TobbinQueueEntry *a, const TobbinQueueEntry *b) {
        return compareQueuePosition(*a, *b) < 0;
    };
    std::stable_sort(targeted.begin(), targeted.end(), byPosition);
    std::stable_sort(open.begin(), open.end(), byPosition);
    QStringList ids;
    ids.reserve(targeted.size() + open.size());
    for (const auto *e : targeted) ids.append(e->todoId);
    for (const auto *e : open) ids.append(e->todoId);
    return ids;
}

}  // namespace TobbinClaimOrder

namespace TobbinClaimPolicy {

TobbinClaimArbitration arbitrate(const QString &workerId, const QSet<QString> &knownWorkerIds,
                                 const QSet<QString> &onlineWorkerIds,
                                 const QList<TobbinOutstandingExecution> &copies) {
    if (copies.isEmpty()) return TobbinClaimArbitration::claim;
    const QString claimer = workerId.trimmed();
    for (const TobbinOutstandingExecution &copy : copies) {
        const QString owner = copy.ownerWorkerId.value_or(QString()).trimmed();
        // Owners are trimmed before the lookup, so both sets must hold trimmed ids. One such copy
        // is enough: with one owner known and offline and another online, the claim is skipped.
        if (owner.isEmpty() || owner == claimer || !knownWorkerIds.contains(owner) || onlineWorkerIds.contains(owner))
            return TobbinClaimArbitration::skip;
    }
    return TobbinClaimArbitration::supersede;
}

}  // namespace TobbinClaimPolicy

namespace TobbinEnqueuePolicy {

QList<TobbinOutstandingExecution> copiesToDiscard(const QString &targetPath,
                                                  const QList<TobbinOutstandingExecution> &copies) {
    QList<TobbinOutstandingExecution> out;
    for (const TobbinOutstandingExecution &copy : copies)
        if (!copy.running && copy.path != targetPath) out.append(copy);
    return out;
}

}  // namespace TobbinEnqueuePolicy

namespace TobbinRunningRecovery {

bool isWorkerGone(const TobbinMailboxSnapshot &snapshot, const Clock &clock) {
    const auto age = snapshot.heartbeatAge(clock);
    return !age || tobbin_presence::isLocalHeartbeatExpired(*age);
}

QList<Todo> staleRunningTodos(bool workerGone, const QSet<QString> &inboxIds, const QSet<QString> &liveRunningIds,
                              const QSet<QString> &orphanRunningIds, const QSet<QString> &runningIds,
                              const ChunkedTodos &todos, const QString &workerId) {
    QList<Todo> stale;
    for (const Todo &todo : todos) {
        if (!todo.isTobbinTask || todo.tobbinExecutionStatus() != QLatin1String("running")) continue;
        const QString target = todo.tobbinTargetWorkerId().value_or(QString()).trimmed();
        if (!target.isEmpty() && target != workerId) continue;
        // A live run overrides the tests below, even when the worker is reported gone or the id is
        // also listed as an orphan.
        if (liveRunningIds.contains(todo.id)) continue;
        const bool inMailbox = inboxIds.contains(todo.id) || runningIds.contains(todo.id);
        if (orphanRunningIds.contains(todo.id) || workerGone || !inMailbox) stale.append(todo);
    }
    return stale;
}

QString staleSummary(bool workerGone, const QString &workerName) {
    if (workerGone) return QStringLiteral("「%1」已停止或任务残留，可重新加入执行队列。").arg(workerName);
    return QStringLiteral("执行状态已丢失，可重新加入执行队列。");
}

}  // namespace TobbinRunningRecovery

TobbinQueueGroup tobbinQueueGroupFor(TobbinExecutionStatus status, bool todoCompleted) {
    if (todoCompleted) return TobbinQueueGroup::completed;
    switch (status) {
    case TobbinExecutionStatus::waiting: return TobbinQueueGroup::pending;
    case TobbinExecutionStatus::queued: return TobbinQueueGroup::queued;
    case TobbinExecutionStatus::running: return TobbinQueueGroup::running;
    case TobbinExecutionStatus::failed:
    case TobbinExecutionStatus::requiresAttention: return TobbinQueueGroup::needsAttention;
    case TobbinExecutionStatus::completed: return TobbinQueueGroup::review;
    }
    // Reached only for a value that matches no case above.
    return TobbinQueueGroup::pending;
}
