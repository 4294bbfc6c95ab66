// The supervisor's task state of a todo: dispatch steps, mailbox results and the user's queue
// controls. None of these records a badge dismissal or touches the last error key.
#include "application/state/todo_controller.h"

#include "core/clock.h"
#include "core/utf16_text.h"
#include "domain/sync/change_stamp.h"

namespace {

const QString kQueued = QStringLiteral("queued");
const QString kRunning = QStringLiteral("running");
const QString kCompleted = QStringLiteral("completed");
const QString kFailed = QStringLiteral("failed");
const QString kRequiresAttention = QStringLiteral("requiresAttention");
const QString kWaiting = QStringLiteral("waiting");
const QString kInterrupted = QStringLiteral("interrupted");
const QString kSucceeded = QStringLiteral("succeeded");
const QString kRequested = QStringLiteral("requested");
const QString kWorkerUnresponsive = QStringLiteral("workerUnresponsive");

TobbinExecutionStatus statusOf(const Todo &t) { return tobbinExecutionStatusFromRaw(t.tobbinExecutionStatus()); }

bool storedStatusIs(const Todo &t, const QString &text) { return t.tobbinExecutionStatus() == text; }

}  // namespace

qsizetype TodoController::storedIndexWhere(const Todo &todo, const std::function<bool(const Todo &)> &condition) const {
    const qsizetype i = indexOf(todo.id);
    if (i < 0 || !condition(m_todos.at(i))) return -1;
    return i;
}

void TodoController::setExecutionState(const QString &todoId, const QString &status, const QString &summary,
                                       const TobbinExecutionUpdate &u) {
    const qsizetype i = indexOf(todoId);
    if (i < 0) return;
    const Instant at = now();
    Todo t = m_todos.at(i);
    const Instant stamp = stampFor(t);

    const bool interrupted = status == kInterrupted;
    const QString effective = status == kSucceeded ? kCompleted : interrupted ? kQueued : status;
    // Must be read before the status is assigned below; afterwards both "newly" tests would
    // compare the new status with itself and never hold.
    const QString stored = t.tobbinExecutionStatus().value_or(QString());
    const bool newlyCompleted = effective == kCompleted && stored != kCompleted;
    const bool newlyQueued = effective == kQueued && stored != kQueued;
    const bool queuedOrRunning = effective == kQueued || effective == kRunning;

    TodoTobbinFields &tobbin = t.editTobbinFields();
    tobbin.tobbinExecutionStatus = effective;
    if (u.appendRun) {
        // A run of the same conversation is replaced and moves to the end.
        tobbin.tobbinExecutionRuns.removeIf(
            [&](const TobbinExecutionRun &r) { return r.conversationId == u.appendRun->conversationId; });
        tobbin.tobbinExecutionRuns.append(*u.appendRun);
    }
    // The summary is replaced on every call, even by an empty one, whereas the report keeps its
    // old text unless a new one is given. Trimming comes before the cut, so outer blanks don't use
    // up the limit.
    tobbin.tobbinExecutionSummary = truncateUtf16(summary.trimmed(), kSummaryMaxLength);
    if (u.report) tobbin.tobbinExecutionReport = truncateUtf16(u.report->trimmed(), kReportMaxLength);
    // Only the step into "completed" ticks the subtasks. A repeated completed result leaves them
    // alone, so one the user has reopened since stays open.
    if (newlyCompleted) {
        QList<TodoSubtask> subtasks = t.subtasks.toList();
        for (TodoSubtask &s : subtasks) s.completed = true;
        t.subtasks = subtasks;
    }
    if (queuedOrRunning && !tobbin.tobbinExecutionStartedAt) tobbin.tobbinExecutionStartedAt = at;
    // A given end time wins whatever the status. Without one, the three ending statuses take the
    // current time, queued and running clear an old end, and any other status, such as "waiting",
    // leaves it as it was.
    if (u.endedAt)
        tobbin.tobbinExecutionEndedAt = u.endedAt;
    else if (effective == kCompleted || effective == kFailed || effective == kRequiresAttention)
        tobbin.tobbinExecutionEndedAt = at;
    else if (queuedOrRunning)
        tobbin.tobbinExecutionEndedAt.reset();
    if (newlyQueued) tobbin.tobbinQueuedAt = at;
    // "interrupted" is tested first because it also counts as queued, and the second branch would
    // lift the pause at once. Statuses other than queued and running leave the flag unchanged.
    if (interrupted)
        tobbin.tobbinPaused = true;
    else if (queuedOrRunning)
        tobbin.tobbinPaused = false;
    if (interrupted) {
        // Answered: a request left behind would be marked unresponsive 30 s later.
        tobbin.tobbinInterruptRequestedAt.reset();
        if (u.interruptStage) tobbin.tobbinInterruptStage = u.interruptStage;
        tobbin.tobbinInterruptResult = kInterrupted;
    }
    if (u.resumeAvailable) tobbin.tobbinResumeAvailable = *u.resumeAvailable;
    // A steer note is meant for the run in progress, so it is dropped with any status but
    // "running", including an interruption, which is stored as "queued".
    if (effective != kRunning) {
        tobbin.tobbinSteerRequestedAt.reset();
        tobbin.tobbinSteerNote.reset();
    }
    if (u.targetWorkerId) tobbin.tobbinTargetWorkerId = u.targetWorkerId;
    if (u.targetWorkerName) tobbin.tobbinTargetWorkerName = u.targetWorkerName;
    if (u.targetDeviceId) tobbin.tobbinTargetDeviceId = u.targetDeviceId;
    if (u.targetAgentProvider) tobbin.tobbinTargetAgentProvider = u.targetAgentProvider;
    if (u.targetSystemPrompt) tobbin.tobbinTargetSystemPrompt = u.targetSystemPrompt;
    // Comes after the target fields so that clearing beats given values. It replaces the whole of
    // `t`, so `tobbin` must not be used from here on.
    if (u.clearTarget) t = t.copyWith({.clearTobbinTarget = true});
    t.updatedAt = stamp;

    replaceAt(i, std::move(t));
    emitUpdated(todoId);
}

QList<TobbinQueueEntry> TodoController::tobbinQueueEntries() const {
    QList<TobbinQueueEntry> entries;
    for (const Todo &t : m_todos)
        if (t.isTobbinTask && !t.isDeleted() && t.status != TodoStatus::completed)
            entries.append(TobbinQueueEntry::fromTodo(t));
    return entries;
}

QList<Todo> TodoController::tobbinClaimableFor(const QString &workerId) const {
    QList<Todo> out;
    for (const QString &id : TobbinClaimOrder::claimableTodoIds(tobbinQueueEntries(), workerId)) {
        const qsizetype i = indexOf(id);
        if (i >= 0) out.append(m_todos.at(i));
    }
    return out;
}

TobbinQueueGroup TodoController::tobbinGroupOf(const Todo &todo) {
    return tobbinQueueGroupFor(statusOf(todo), todo.status == TodoStatus::completed);
}

bool TodoController::releaseTobbinWorkerAssignment(const Todo &todo) {
    const qsizetype i = storedIndexWhere(todo, [](const Todo &t) {
        const auto s = statusOf(t);
        return t.isTobbinTask && t.status != TodoStatus::completed && s != TobbinExecutionStatus::running &&
               s != TobbinExecutionStatus::completed &&
               !t.tobbinTargetWorkerId().value_or(QString()).trimmed().isEmpty();
    });
    if (i < 0) return false;
    replaceAt(i, m_todos.at(i).copyWith(
                     {.updatedAt = stampFor(m_todos.at(i)), .tobbinQueueOrder = 0, .clearTobbinTarget = true}));
    emitUpdated(todo.id);
    return true;
}

bool TodoController::reassignTobbinWorker(const Todo &todo, const QString &agentProvider, const QString &deviceId,
                                          const QString &workerId, const QString &workerName) {
    const qsizetype i = storedIndexWhere(todo, [](const Todo &t) { return t.isTobbinTask; });
    if (i < 0) return false;
    // A reference into the list, not a copy: copyWith reads it before replaceAt runs, and it must
    // not be used after that.
    const Todo &cur = m_todos.at(i);
    const QString newId = workerId.trimmed();
    const bool workerChanged = newId != cur.tobbinTargetWorkerId().value_or(QString()).trimmed();
    TodoChanges c{.updatedAt = stampFor(m_todos.at(i)), .tobbinQueueOrder = 0};
    if (newId.isEmpty()) {
        c.clearTobbinTarget = true;
    } else {
        c.tobbinTargetWorkerId = newId;
        c.tobbinTargetWorkerName = workerName;
        c.tobbinTargetDeviceId = deviceId;
        c.tobbinTargetAgentProvider = agentProvider;
    }
    if (workerChanged) {
        c.tobbinExecutionStatus = kWaiting;
        c.tobbinPaused = false;
        c.clearTobbinInterrupt = true;
    }
    replaceAt(i, cur.copyWith(c));
    emitUpdated(todo.id);
    return true;
}

bool TodoController::stopTobbinQueue(const Todo &todo) {
    const qsizetype i = storedIndexWhere(
        todo, [](const Todo &t) { return t.isTobbinTask && statusOf(t) == TobbinExecutionStatus::queued; });
    if (i < 0) return false;
    replaceAt(i, m_todos.at(i).copyWith({.updatedAt = stampFor(m_todos.at(i)),
                                         .tobbinExecutionStatus = kWaiting,
                                         .tobbinExecutionSummary = kStoppedQueueSummary,
                                         .tobbinQueueOrder = 0,
                                         .clearTobbinExecutionEndedAt = true,
                                         .clearTobbinInterrupt = true,
                                         .clearTobbinSteer = true}));
    emitUpdated(todo.id);
    return true;
}

bool TodoController::requeueTobbinTodo(const Todo &todo, bool resumeInSession) {
    const qsizetype i = storedIndexWhere(todo, [](const Todo &t) { return t.isTobbinTask; });
    if (i < 0) return false;
    const Instant at = now();
    replaceAt(
        i, m_todos.at(i).copyWith({.updatedAt = stampFor(m_todos.at(i)),
                                   .tobbinExecutionStatus = kQueued,
                                   .tobbinExecutionSummary = resumeInSession ? kRequeueResumeSummary : kRequeueSummary,
                                   .tobbinQueuedAt = at,
                                   .tobbinQueueOrder = 0,
                                   .tobbinPaused = false,
                                   .tobbinResumeAvailable = resumeInSession,
                                   .clearTobbinExecutionEndedAt = true,
                                   .clearTobbinInterrupt = true,
                                   .clearTobbinSteer = true}));
    emitUpdated(todo.id);
    return true;
}

bool TodoController::setTobbinPaused(const Todo &todo) {
    const qsizetype i = storedIndexWhere(todo, [](const Todo &t) { return t.isTobbinTask && t.tobbinPaused(); });
    if (i < 0) return false;
    replaceAt(i, m_todos.at(i).copyWith({.updatedAt = stampFor(m_todos.at(i)), .tobbinPaused = false}));
    emitUpdated(todo.id);
    return true;
}

bool TodoController::setTobbinQueueOrder(const Todo &todo) {
    const qsizetype i =
        storedIndexWhere(todo, [](const Todo &t) { return t.isTobbinTask && t.tobbinQueueOrder() != 1; });
    if (i < 0) return false;
    replaceAt(i, m_todos.at(i).copyWith({.updatedAt = stampFor(m_todos.at(i)), .tobbinQueueOrder = 1}));
    emitUpdated(todo.id);
    return true;
}

// A request still pending refuses a second one, so repeated taps don't move the request time. The
// status stays "running" until setExecutionState receives the answer.
bool TodoController::requestTobbinInterrupt(const Todo &todo) {
    const qsizetype i = storedIndexWhere(
        todo, [](const Todo &t) { return storedStatusIs(t, kRunning) && !t.tobbinInterruptRequestedAt(); });
    if (i < 0) return false;
    const Instant at = now();
    replaceAt(i, m_todos.at(i).copyWith({.updatedAt = stampFor(m_todos.at(i)),
                                         .tobbinExecutionSummary = kInterruptRequestedSummary,
                                         .tobbinInterruptRequestedAt = at,
                                         .tobbinInterruptResult = kRequested}));
    emitUpdated(todo.id);
    return true;
}

bool TodoController::markTobbinInterruptUnresponsive(const Todo &todo) {
    const qsizetype i = storedIndexWhere(todo, [](const Todo &t) {
        return t.tobbinInterruptRequestedAt() && storedStatusIs(t, kRunning) &&
               t.tobbinInterruptResult() != kWorkerUnresponsive;
    });
    if (i < 0) return false;
    replaceAt(i, m_todos.at(i).copyWith({.updatedAt = stampFor(m_todos.at(i)),
                                         .tobbinExecutionSummary = kWorkerUnresponsiveSummary,
                                         .tobbinInterruptResult = kWorkerUnresponsive}));
    emitUpdated(todo.id);
    return true;
}

// A blank note is refused. There is no test for a pending note, so a newer one replaces the
// earlier note and its time.
bool TodoController::requestTobbinSteer(const Todo &todo, const QString &note) {
    const QString trimmed = note.trimmed();
    const qsizetype i = storedIndexWhere(
        todo, [&](const Todo &t) { return t.isTobbinTask && storedStatusIs(t, kRunning) && !trimmed.isEmpty(); });
    if (i < 0) return false;
    const Instant at = now();
    replaceAt(i, m_todos.at(i).copyWith({.updatedAt = stampFor(m_todos.at(i)),
                                         .tobbinExecutionSummary = kSteerRequestedSummary,
                                         .tobbinSteerRequestedAt = at,
                                         .tobbinSteerNote = trimmed}));
    emitUpdated(todo.id);
    return true;
}

// Either a request time or a leftover note is enough, whatever the status. With neither, nothing
// is written, so a needless call causes no new update time.
bool TodoController::clearTobbinSteerRequest(const Todo &todo) {
    const qsizetype i = storedIndexWhere(todo, [](const Todo &t) {
        return t.tobbinSteerRequestedAt() || !t.tobbinSteerNote().value_or(QString()).isEmpty();
    });
    if (i < 0) return false;
    replaceAt(i, m_todos.at(i).copyWith({.updatedAt = stampFor(m_todos.at(i)), .clearTobbinSteer = true}));
    emitUpdated(todo.id);
    return true;
}
