/*
 * Turns requests about a workspace into small files in its mailboxes and reads back the task
 * copies, heartbeats and control flags found there. A workspace is first resolved to its root
 * mailbox and session mailboxes; disk work then runs in lambdas handed to runFileWork, which hold
 * copies of their inputs and not the service, and the coroutine awaits them. Whether a running
 * copy still has a live owner is judged from heartbeat files, aged by a watch that the service's
 * calls share and by clock readings taken before the file work starts. Ids are checked before a
 * path is built from them, and task, result and control files are written under a temporary name
 * and renamed.
 */
#include "platform/desktop_execution/tobbin_worker_service.h"

#include "core/app_error.h"
#include "domain/todo/todo_clipboard_text.h"
#include "platform/desktop_execution/tobbin_conversation_index.h"
#include "platform/desktop_execution/tobbin_file_work.h"
#include "platform/desktop_execution/tobbin_heartbeat_watch.h"
#include "platform/desktop_execution/tobbin_mailbox_files.h"
#include "platform/desktop_execution/tobbin_mailbox_ids.h"
#include "platform/desktop_execution/tobbin_workspace_access.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <exception>

namespace files = TobbinMailboxFiles;

namespace {

// These suffixes select files in listings and are cut off again by stem() to get the task id, so
// writing and reading must use the same constants.
const QString kTaskSuffix = QStringLiteral(".task");
const QString kInterruptSuffix = QStringLiteral(".interrupt");
const QString kSharedHeartbeat = QStringLiteral("worker.heartbeat");

// ensureMailbox creates these folders and passedOverFolders reports the blocked ones, so a folder
// added here gets both. The sessions and conversations folders are not in the list;
// passedOverFolders checks the conversations folder by itself.
const QStringList kMailboxFolders = {TobbinSessionMailbox::kInbox, TobbinSessionMailbox::kRunning,
                                     TobbinSessionMailbox::kResults, TobbinSessionMailbox::kLogs,
                                     TobbinSessionMailbox::kControl};

// Cuts by length and does not test that the suffix is there, so callers pass only names already
// matched against it: "42.task" has 7 characters, less 5 leaves "42".
QString stem(const QString &fileName, const QString &suffix) { return fileName.left(fileName.size() - suffix.size()); }

// The root mailbox, then one for each folder in its "sessions" folder, those on a link's far side
// included.
QList<TobbinSessionMailbox> namedMailboxes(const QString &workspacePath) {
    const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
    // The root must stay first: controlTargetMailboxes falls back to the first entry when no
    // mailbox holds the task.
    QList<TobbinSessionMailbox> mailboxes{TobbinSessionMailbox(root, std::nullopt)};
    const QString sessions = root + QLatin1Char('/') + TobbinSessionMailbox::kSessions;
    for (const QString &segment : files::folderNames(sessions)) {
        // The folder's own name builds the path; the decoded id is only a label.
        mailboxes.append(TobbinSessionMailbox(sessions + QLatin1Char('/') + segment,
                                              TobbinSessionMailbox::decodeSessionSegment(segment)));
    }
    return mailboxes;
}

// A file that gives no text, a blank file and text that is no time all end as "no heartbeat".
// Callers that must tell a missing file from a blocked name ask heartbeatNameTaken as well.
std::optional<Instant> readHeartbeatFile(const QString &root, const QString &path) {
    const QString text = files::readText(root, path).value_or(QString()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return Instant::tryParse(text);
}

// None means either that the file gave no text or that its text names no owner; the two are not
// told apart here.
std::optional<QString> taskOwnerWorkerId(const QString &root, const QString &path) {
    const auto text = files::readText(root, path);
    if (!text) return std::nullopt;
    return TobbinMailboxProtocol::decodeTaskWorkerId(*text);
}

// The clocks as read before the file work began, and the watch that ages what it has seen.
struct HeartbeatLook {
    // One pair of clock readings serves a whole pass, so all heartbeats in it are judged against
    // the same moment, however long the reading takes.
    Instant wallNow;
    // In microseconds, the same unit as the ages; readMailboxSnapshot subtracts one from the
    // other.
    std::int64_t monotonicNow = 0;
    // Shared ownership keeps the watch alive for file work still under way if the service is
    // destroyed meanwhile.
    std::shared_ptr<TobbinHeartbeatWatch> watch;

    // The stamp is handed on even when there is none, so the watch also hears of a file that holds
    // no time.
    std::optional<std::int64_t> age(const QString &path, const std::optional<Instant> &stamp) const {
        return watch->look(path, stamp, wallNow, monotonicNow);
    }
    // The file's age; none when it holds no time.
    std::optional<std::int64_t> ageOf(const QString &root, const QString &path) const {
        return age(path, readHeartbeatFile(root, path));
    }
};

// Called in the capture lists of the file-work lambdas, so the clocks are read in the calling
// coroutine before the work is started, not when the work gets its turn.
HeartbeatLook lookAt(const Clock &clock, std::shared_ptr<TobbinHeartbeatWatch> watch) {
    return HeartbeatLook{clock.nowUtc(), clock.monotonicMicros(), std::move(watch)};
}

// No age counts as not live. A caller that wants to spare a task when the heartbeat is unclear has
// to decide that before or instead of calling this.
bool isLive(const std::optional<std::int64_t> &age) {
    return age && !tobbin_presence::isLocalHeartbeatExpired(*age);
}

// Something other than a regular file at a heartbeat's name (a folder, a FIFO, a link) is no
// heartbeat, but no sign that the worker stopped either.
bool heartbeatNameTaken(const QString &path) {
    // The link test comes first because exists() and isFile() follow links: a dangling link would
    // look like a free name, and a link to a file like a plain heartbeat.
    const QFileInfo info(path);
    return info.isSymLink() || (info.exists() && !info.isFile());
}

// Whom a task over the record cap is for cannot be read; the first worker that sees it refuses it
// with a result. It is therefore no one worker's task, and any live worker may hold its copy.
bool overRecordCap(const QString &taskPath) { return QFileInfo(taskPath).size() > files::kRecordCap; }

// Used for tasks whose owner cannot be read. The shared "worker.heartbeat" counts too, since it
// matches both the prefix and the ending, and the search stops at the first live file.
bool anyWorkerLive(const QString &root, const HeartbeatLook &look) {
    for (const QString &name : files::fileNamesEndingWith(root, root, QStringLiteral(".heartbeat"))) {
        if (name.startsWith(QLatin1String("worker.")) && isLive(look.ageOf(root, root + QLatin1Char('/') + name)))
            return true;
    }
    return false;
}

// Decides whether a running copy must be left alone. A true answer keeps the copy in
// discardRunningTask and lists its id in readRunningTaskIdsHeldByLiveWorkers, so the doubtful
// cases lean towards true.
bool taskOwnerIsLive(const QString &workspacePath, const QString &taskPath, const HeartbeatLook &look) {
    const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
    // The size is tested before the owner is looked up, because a record over the cap has no owner
    // that could be read.
    if (overRecordCap(taskPath)) return anyWorkerLive(root, look);
    // The owner's own heartbeat when its id is valid and the file holds a time, else the shared one.
    // When the heartbeat cannot be told, the copy the worker may be running is kept.
    if (const auto id = TobbinMailboxIds::sanitizedWorkerId(taskOwnerWorkerId(root, taskPath))) {
        // The id comes from the task file's text, so it becomes part of a path only after
        // sanitizedWorkerId has accepted it.
        const QString own = root + QLatin1Char('/') + TobbinWorkerService::workerHeartbeatFileName(*id);
        if (heartbeatNameTaken(own)) return true;
        // Once the owner's own file holds a time, that time settles the matter, even when it is
        // stale: a fresh shared heartbeat does not revive the owner. Only an own file that is
        // missing or holds no time leads on to the shared one.
        if (const auto age = look.ageOf(root, own)) return isLive(age);
    }
    const QString shared = root + QLatin1Char('/') + kSharedHeartbeat;
    const auto age = look.ageOf(root, shared);
    // With a time in the shared file its age decides. Without one, only a link, folder or other
    // non-file at that name counts as live; a missing or blank file gives false, and the copy may
    // then be discarded.
    return age ? isLive(age) : heartbeatNameTaken(shared);
}

// Looks at names alone, so a stale or blank heartbeat of another worker counts as well. The
// question is whether workers here keep files of their own, not whether they are running.
bool hasOtherWorkerHeartbeat(const QString &mailboxRoot, const QString &ownName) {
    const QStringList names = files::fileNamesEndingWith(mailboxRoot, mailboxRoot, QStringLiteral(".heartbeat"));
    for (const QString &name : names) {
        // The shared file has to be excluded by name, since it passes the prefix test like the
        // files of single workers.
        if (name.startsWith(QLatin1String("worker.")) && name != ownName && name != kSharedHeartbeat) return true;
    }
    return false;
}

// The path travels with the stamp because readMailboxSnapshot needs both to ask the watch for the
// age.
struct HeartbeatFile {
    QString path;
    Instant stamp;
};

// Finds the one heartbeat that speaks for this worker. With files for "a" and "b" and a shared
// one, "a" gets its own and "c" gets none; were the shared file the only one there, "c" would get
// that.
std::optional<HeartbeatFile> readOwnHeartbeat(const QString &workspacePath, const std::optional<QString> &workerId) {
    const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
    auto read = [&](const QString &name) -> std::optional<HeartbeatFile> {
        const QString path = root + QLatin1Char('/') + name;
        if (const auto stamp = readHeartbeatFile(root, path)) return HeartbeatFile{path, *stamp};
        return std::nullopt;
    };
    // A missing or invalid id skips this block and goes straight to the shared heartbeat.
    if (const auto id = TobbinMailboxIds::sanitizedWorkerId(workerId)) {
        const QString ownName = TobbinWorkerService::workerHeartbeatFileName(*id);
        if (const auto own = read(ownName)) return own;
        // Other workers keep files of their own: the shared one is not this worker's.
        if (hasOtherWorkerHeartbeat(root, ownName)) return std::nullopt;
    }
    return read(kSharedHeartbeat);
}

// What a worker that stopped before its loop wrote about why ("worker.<id>.notready", or
// "worker.notready" for a worker started without an id), trimmed and cut to 500 characters.
std::optional<QString> readNotReadyReason(const QString &workspacePath, const std::optional<QString> &workerId) {
    const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
    const auto id = TobbinMailboxIds::sanitizedWorkerId(workerId);
    // An id that fails the check is treated like a missing one, so it never becomes part of the
    // file name.
    const QString name =
        id ? QStringLiteral("worker.") + *id + QStringLiteral(".notready") : QStringLiteral("worker.notready");
    const auto text = files::readText(root, root + QLatin1Char('/') + name);
    if (!text || text->trimmed().isEmpty()) return std::nullopt;
    return text->trimmed().left(500);
}

// Task ids in one folder; with a valid worker id only that worker's tasks, tasks without an owner
// and tasks that cannot be read, but none over the record cap (see overRecordCap).
QStringList listTaskIds(const QString &root, const QString &folderPath, const std::optional<QString> &workerId) {
    // Without a valid id nothing is filtered: every task file in the folder is listed, those over
    // the record cap included.
    const auto id = TobbinMailboxIds::sanitizedWorkerId(workerId);
    QStringList ids;
    for (const QString &name : files::fileNamesEndingWith(root, folderPath, kTaskSuffix)) {
        if (id) {
            // Checked before reading, so an oversized record is not loaded, and it is not counted
            // as this worker's task for want of a readable owner.
            if (overRecordCap(folderPath + QLatin1Char('/') + name)) continue;
            const auto text = files::readText(root, folderPath + QLatin1Char('/') + name);
            const auto owner = text ? TobbinMailboxProtocol::decodeTaskWorkerId(*text) : std::nullopt;
            // Only a known and different owner rules a task out; no text and no owner both leave
            // it in the list.
            if (owner && *owner != *id) continue;
        }
        ids.append(stem(name, kTaskSuffix));
    }
    return ids;
}

// The mailboxes whose inbox or running folder holds the task, else the root alone.
QList<TobbinSessionMailbox> controlTargetMailboxes(const QString &workspacePath, const QString &taskId) {
    // The same task id can lie in more than one mailbox, so all matches are collected and a
    // control request reaches each copy.
    QList<TobbinSessionMailbox> targets;
    const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
    const QList<TobbinSessionMailbox> mailboxes = TobbinWorkerService::listMailboxes(workspacePath);
    for (const auto &mailbox : mailboxes) {
        const QString name = taskId + kTaskSuffix;
        // Both folders are checked so that the request finds the task whether it still waits or
        // already runs; a mailbox holding it in both is added only once.
        if (files::isFile(root, mailbox.folderPath(TobbinSessionMailbox::kRunning) + QLatin1Char('/') + name) ||
            files::isFile(root, mailbox.inboxPath() + QLatin1Char('/') + name)) {
            targets.append(mailbox);
        }
    }
    // The list cannot be empty here: listMailboxes filters out session mailboxes but keeps the
    // root, blocked or not.
    if (targets.isEmpty()) targets.append(mailboxes.first());
    return targets;
}

// Writes into each mailbox in turn: one that refuses (its control folder a link) keeps none of the
// others from theirs, and the first failure is raised once all were tried.
template <typename Write>
void writeEach(const QList<TobbinSessionMailbox> &mailboxes, Write write) {
    std::exception_ptr first;
    for (const auto &mailbox : mailboxes) {
        try {
            write(mailbox);
        } catch (...) {
            // Only the first failure is kept; later ones are dropped, and the loop goes on to the
            // remaining mailboxes.
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

// Sweeps every listed mailbox instead of asking controlTargetMailboxes: by the time a flag is
// cleared, the task file that led to the mailbox may be gone from both inbox and running.
void removeControlFile(const QString &workspacePath, const QString &name) {
    for (const auto &mailbox : TobbinWorkerService::listMailboxes(workspacePath)) {
        files::removeIfExists(mailbox.folderPath(TobbinSessionMailbox::kControl) + QLatin1Char('/') + name);
    }
}

// The trimmed id; none for an empty one (nothing to do); ArgumentError for an invalid one.
std::optional<QString> taskIdOrNothing(const QString &todoId) {
    if (todoId.trimmed().isEmpty()) return std::nullopt;
    return TobbinMailboxIds::requireTaskId(todoId);
}

}  // namespace

// A null clock is replaced by the system clock, so the methods use m_clock without testing it. The
// watch is created once with the service, so what it has seen lasts across calls.
TobbinWorkerService::TobbinWorkerService(std::shared_ptr<const Clock> clock)
    : m_clock(clock ? std::move(clock) : Clock::system()), m_heartbeats(std::make_shared<TobbinHeartbeatWatch>()) {}

// ---- addressing -------------------------------------------------------------------------------------

std::optional<QString> TobbinWorkerService::sanitizedWorkerId(const std::optional<QString> &workerId) {
    return TobbinMailboxIds::sanitizedWorkerId(workerId);
}

// Builds the name without checking the id: "w1" gives "worker.w1.heartbeat". The callers here pass
// an id that sanitizedWorkerId has accepted.
QString TobbinWorkerService::workerHeartbeatFileName(const QString &workerId) {
    return QStringLiteral("worker.") + workerId + QStringLiteral(".heartbeat");
}

// Must build the same path as enqueueTodo does for a task within the record cap. A larger task
// never appears here, because enqueueTodo writes a result in its place.
QString TobbinWorkerService::pendingTaskFilePath(const QString &workspacePath, const QString &todoId,
                                                 const std::optional<QString> &sessionId) {
    const QString id = TobbinMailboxIds::requireTaskId(todoId);
    return TobbinSessionMailbox::forWorkspace(workspacePath, sessionId).inboxPath() + QLatin1Char('/') + id +
           kTaskSuffix;
}

// Completed subtasks are left out, so the worker is told only of work still open.
QString TobbinWorkerService::noteForEnqueue(const Todo &todo, const QString &listNote) {
    QStringList open;
    for (const auto &subtask : todo.subtasks) {
        if (!subtask.completed) open.append(subtask.title);
    }
    // A list note of nothing but spaces gives no block at all, rather than the label with nothing
    // behind it.
    const QString trimmedListNote = listNote.trimmed();
    const std::optional<QString> listBlock =
        trimmedListNote.isEmpty() ? std::nullopt
                                  : std::optional<QString>(QStringLiteral("分类备注：") + trimmedListNote);
    return formatTodoClipboardText(QString(), open, todo.note, listBlock);
}

QList<TobbinSessionMailbox> TobbinWorkerService::listMailboxes(const QString &workspacePath) {
    QList<TobbinSessionMailbox> mailboxes = namedMailboxes(workspacePath);
    // The root is kept even when its own folder is blocked, so the result is never empty. Writes
    // aimed into it are then stopped by the checks in ensureMailbox and the file helpers.
    mailboxes.removeIf([](const TobbinSessionMailbox &mailbox) {
        return !mailbox.isRoot() && files::firstBlockedFolder(mailbox.directoryPath());
    });
    return mailboxes;
}

// Starts from namedMailboxes, not listMailboxes, which would already have dropped the blocked
// session mailboxes this has to report.
QStringList TobbinWorkerService::passedOverFolders(const QString &workspacePath) {
    QStringList passed;
    const QDir workspace(QDir::cleanPath(workspacePath));
    auto note = [&](const std::optional<QString> &folder) {
        // One blocked folder can be met many times: if "sessions" itself is a link, each mailbox
        // behind it reports that same folder, and it should be named once.
        if (folder && !passed.contains(workspace.relativeFilePath(*folder)))
            passed.append(workspace.relativeFilePath(*folder));
    };
    for (const TobbinSessionMailbox &mailbox : namedMailboxes(workspacePath)) {
        if (const auto blocked = files::firstBlockedFolder(mailbox.directoryPath())) {
            note(blocked);
            // Everything below a blocked mailbox folder is blocked by that same folder, so its
            // working folders need no look of their own.
            continue;
        }
        for (const QString &folder : kMailboxFolders) note(files::firstBlockedFolder(mailbox.folderPath(folder)));
    }
    // The conversations folder belongs to the workspace and not to a single mailbox, so the loop
    // above does not cover it.
    note(files::firstBlockedFolder(TobbinConversationIndex::directoryPath(workspacePath)));
    return passed;
}

void TobbinWorkerService::ensureMailbox(const TobbinSessionMailbox &mailbox) {
    // Returns without an error: a blocked mailbox is not created or repaired here, and the
    // caller's write that follows is what gets refused.
    if (files::firstBlockedFolder(mailbox.directoryPath())) return;
    files::makeFolder(mailbox.directoryPath());
    for (const QString &folder : kMailboxFolders) {
        const QString path = mailbox.folderPath(folder);
        // Each folder is judged by itself, so a link in place of "logs" does not keep "inbox" or
        // "control" from being made.
        if (!files::firstBlockedFolder(path)) files::makeFolder(path);
    }
}

// ---- enqueueing and task copies ---------------------------------------------------------------------

QCoro::Task<> TobbinWorkerService::enqueueTodo(TobbinEnqueueRequest request) const {
    // Ids are checked and the text built before any file is touched.
    const QString taskId = TobbinMailboxIds::requireTaskId(request.todo.id);
    const TobbinSessionMailbox mailbox =
        TobbinSessionMailbox::forWorkspace(request.workspacePath, request.resumeSessionId);
    TobbinMailboxTask task;
    task.taskId = request.todo.id;
    task.title = request.todo.title;
    task.note = noteForEnqueue(request.todo, request.listNote);
    const QString listName = request.listName.trimmed();
    task.category = listName.isEmpty() ? request.todo.categoryId : listName;
    task.agentProvider = request.agentProvider;
    task.createdAt = m_clock->nowUtc();
    task.systemPrompt = request.systemPrompt;
    task.resumeSessionId = request.resumeSessionId;
    task.conversationId = request.conversationId;
    task.workerId = request.workerId;
    // Encoded to UTF-8 here because the cap applies to the size of the file in bytes: a Chinese
    // character usually counts three, so the length of the text would be too small a measure.
    QByteArray bytes = TobbinMailboxProtocol::encodeTask(task).toUtf8();
    QString folder = TobbinSessionMailbox::kInbox;
    QString suffix = kTaskSuffix;
    // A record of exactly the cap still goes to the inbox, which agrees with overRecordCap: both
    // use "greater than".
    if (bytes.size() > files::kRecordCap) {
        // No worker reads a task that large: it is refused at once, with the result a worker
        // would write for it.
        folder = TobbinSessionMailbox::kResults;
        suffix = QStringLiteral(".result");
        // Carries the same task, worker and agent as the refused task, so the result can be
        // matched to the worker that was asked. Nothing ran, so the finishing time is simply the
        // creation time.
        bytes = TobbinMailboxProtocol::encodeMap(
                    {{QStringLiteral("version"), QStringLiteral("1")},
                     {QStringLiteral("task_id"), task.taskId},
                     {QStringLiteral("status"), QStringLiteral("failed")},
                     {QStringLiteral("summary"), TobbinWorkerService::kTaskTooLargeSummary},
                     {QStringLiteral("report"), TobbinWorkerService::kTaskTooLargeSummary},
                     {QStringLiteral("exit_code"), QStringLiteral("1")},
                     {QStringLiteral("finished_at"), task.createdAt.toUtc().toIsoString()},
                     {QStringLiteral("worker_id"), task.workerId},
                     {QStringLiteral("agent_provider"), tobbinAgentProviderName(task.agentProvider)}})
                    .toUtf8();
    }
    auto work = runFileWork([mailbox, taskId, bytes, folder, suffix] {
        ensureMailbox(mailbox);
        // Folder and suffix were chosen above, so a task and a refusal share this write: id 42
        // becomes "inbox/42.task" or "results/42.result".
        const QString finalPath = mailbox.folderPath(folder) + QLatin1Char('/') + taskId + suffix;
        // The temporary name lies in the same folder, and "42.task.tmp" does not end in ".task",
        // so listings by suffix pass over a half-written file.
        files::writeThenRename(finalPath + QStringLiteral(".tmp"), finalPath, bytes);
    });
    co_await work;
}

QCoro::Task<QList<TobbinOutstandingExecution>> TobbinWorkerService::readOutstandingExecutions(
    QString workspacePath) const {
    auto work = runFileWork([workspacePath] {
        QList<TobbinOutstandingExecution> copies;
        const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
        for (const auto &mailbox : listMailboxes(workspacePath)) {
            // The inbox is listed before running: a task moved from one to the other between the
            // two listings may show up twice but is not missed.
            for (const bool running : {false, true}) {
                const QString folder =
                    mailbox.folderPath(running ? TobbinSessionMailbox::kRunning : TobbinSessionMailbox::kInbox);
                for (const QString &name : files::fileNamesEndingWith(root, folder, kTaskSuffix)) {
                    const QString path = folder + QLatin1Char('/') + name;
                    // The owner stays empty when the record cannot be read; the copy is still
                    // reported, so that it can be discarded by its path.
                    copies.append(TobbinOutstandingExecution{stem(name, kTaskSuffix), path,
                                                             taskOwnerWorkerId(root, path), running});
                }
            }
        }
        return copies;
    });
    co_return co_await work;
}

QCoro::Task<> TobbinWorkerService::discardOutstandingExecution(TobbinOutstandingExecution execution) const {
    // Deletes exactly the path it is given and asks no heartbeat. Whether a live worker may still
    // hold the copy has to be settled by the caller beforehand.
    auto work = runFileWork([path = execution.path] { files::removeIfExists(path); });
    co_await work;
}

QCoro::Task<> TobbinWorkerService::discardRunningTask(QString workspacePath, QString todoId,
                                                      bool evenWithLiveOwner) const {
    const auto id = taskIdOrNothing(todoId);
    if (!id) co_return;
    // The heartbeat look is taken even if evenWithLiveOwner makes it needless; the flag only
    // decides below whether it is used.
    auto work = runFileWork([workspacePath, taskId = *id, look = lookAt(*m_clock, m_heartbeats), evenWithLiveOwner] {
        for (const auto &mailbox : listMailboxes(workspacePath)) {
            const QString path =
                mailbox.folderPath(TobbinSessionMailbox::kRunning) + QLatin1Char('/') + taskId + kTaskSuffix;
            // The flag is tested first, so a forced discard reads no owner and no heartbeat. The
            // loop goes through all mailboxes, since copies of one task may lie in several.
            if (files::isFile(TobbinSessionMailbox::workspaceRoot(workspacePath), path) &&
                (evenWithLiveOwner || !taskOwnerIsLive(workspacePath, path, look)))
                files::removeIfExists(path);
        }
    });
    co_await work;
}

QCoro::Task<QSet<QString>> TobbinWorkerService::readRunningTaskIdsHeldByLiveWorkers(QString workspacePath) const {
    auto work = runFileWork([workspacePath, look = lookAt(*m_clock, m_heartbeats)] {
        QSet<QString> ids;
        const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
        for (const auto &mailbox : listMailboxes(workspacePath)) {
            const QString folder = mailbox.folderPath(TobbinSessionMailbox::kRunning);
            for (const QString &name : files::fileNamesEndingWith(root, folder, kTaskSuffix)) {
                // The owner is looked up anew for each copy, but with the same clock readings. An
                // id held in two mailboxes appears once in the set, and one live owner is enough
                // to put it there.
                if (taskOwnerIsLive(workspacePath, folder + QLatin1Char('/') + name, look))
                    ids.insert(stem(name, kTaskSuffix));
            }
        }
        return ids;
    });
    co_return co_await work;
}

// ---- heartbeats and status --------------------------------------------------------------------------

QCoro::Task<std::optional<Instant>> TobbinWorkerService::readWorkerHeartbeat(QString workspacePath,
                                                                             std::optional<QString> workerId) const {
    // Gives the time as the worker wrote it, without an age: neither the watch nor the clocks take
    // part, so liveness cannot be read from it directly.
    auto work = runFileWork([workspacePath, workerId]() -> std::optional<Instant> {
        if (const auto beat = readOwnHeartbeat(workspacePath, workerId)) return beat->stamp;
        return std::nullopt;
    });
    co_return co_await work;
}

QCoro::Task<TobbinMailboxSnapshot> TobbinWorkerService::readMailboxSnapshot(QString workspacePath,
                                                                            std::optional<QString> workerId) const {
    auto work = runFileWork([workspacePath, workerId, look = lookAt(*m_clock, m_heartbeats)] {
        TobbinMailboxSnapshot snapshot;
        const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
        for (const auto &mailbox : listMailboxes(workspacePath)) {
            // The worker id is passed on as it came; listTaskIds checks it and lists all tasks
            // when it is missing or invalid.
            snapshot.runningTaskIds +=
                listTaskIds(root, mailbox.folderPath(TobbinSessionMailbox::kRunning), workerId);
            snapshot.inboxTaskIds += listTaskIds(root, mailbox.inboxPath(), workerId);
        }
        if (const auto beat = readOwnHeartbeat(workspacePath, workerId)) {
            snapshot.heartbeatAt = beat->stamp;
            // Places the beat on the monotonic clock: a reading of 900,000,000 and an age of
            // 20,000,000 microseconds give 880,000,000. The age is dereferenced untested, which
            // relies on the watch giving one whenever it is handed a stamp.
            snapshot.heartbeatMonotonicAt = look.monotonicNow - *look.age(beat->path, beat->stamp);
        }
        // Only a worker's own snapshot is described to the user; the others count tasks.
        if (workerId) {
            snapshot.notReadyReason = readNotReadyReason(workspacePath, workerId);
            snapshot.passedOverFolders = passedOverFolders(workspacePath);
        }
        return snapshot;
    });
    co_return co_await work;
}

TobbinWorkerStatusDescription TobbinWorkerService::describeWorkerStatus(const TobbinMailboxSnapshot &snapshot,
                                                                        const Clock &clock) {
    return describeMailboxSnapshot(snapshot, clock);
}

TobbinWorkerStatusDescription TobbinWorkerService::describeWorkerStatus(const TobbinMailboxSnapshot &snapshot) const {
    return describeWorkerStatus(snapshot, *m_clock);
}

// ---- control files ------------------------------------------------------------------------------------

QCoro::Task<> TobbinWorkerService::steerTask(QString workspacePath, QString todoId, QString note) const {
    const QString text = note.trimmed();
    // A blank id or a blank note is a silent no-op, tested before requireTaskId so that it raises
    // no ArgumentError; any other invalid id does.
    if (todoId.trimmed().isEmpty() || text.isEmpty()) co_return;
    const QString taskId = TobbinMailboxIds::requireTaskId(todoId);
    auto work = runFileWork([workspacePath, taskId, bytes = text.toUtf8()] {
        writeEach(controlTargetMailboxes(workspacePath, taskId), [&](const TobbinSessionMailbox &mailbox) {
            // The target may be the root chosen as a fallback, whose control folder need not exist
            // yet.
            ensureMailbox(mailbox);
            const QString path = mailbox.folderPath(TobbinSessionMailbox::kControl) + QLatin1Char('/') +
                                 TobbinSessionMailbox::steerFlagName(taskId);
            // There is one steer file per task and mailbox, so a second note replaces an earlier
            // one that is still lying there.
            files::writeThenRename(path + QStringLiteral(".tmp"), path, bytes);
        });
    });
    co_await work;
}

QCoro::Task<> TobbinWorkerService::steerTaskForWorker(TobbinWorker worker, QString todoId, QString note) const {
    const TobbinWorkspaceAccess access(worker.workspacePath);
    // Uses the path that the access object hands in, not worker.workspacePath. The references
    // point to this coroutine's own parameters, which live until the awaited work has ended.
    auto steer = [&](const QString &path) { return steerTask(path, todoId, note); };
    auto work = access.run(steer);
    co_await work;
}

QCoro::Task<> TobbinWorkerService::requestInterrupt(QString workspacePath, QString todoId) const {
    const auto id = taskIdOrNothing(todoId);
    if (!id) co_return;
    // Taken once before the file work, so all mailboxes that get the flag carry the same time.
    const QByteArray stamp = m_clock->nowUtc().toIsoString().toUtf8();
    auto work = runFileWork([workspacePath, taskId = *id, stamp] {
        writeEach(controlTargetMailboxes(workspacePath, taskId), [&](const TobbinSessionMailbox &mailbox) {
            ensureMailbox(mailbox);
            // Readers go by presence alone, but a file written in place could be a hard link a
            // repository shipped, whose other names would take the stamp: a new file replaces it.
            const QString path = mailbox.folderPath(TobbinSessionMailbox::kControl) + QLatin1Char('/') +
                                 TobbinSessionMailbox::interruptFlagName(taskId);
            files::writeThenRename(path + QStringLiteral(".tmp"), path, stamp);
        });
    });
    co_await work;
}

QCoro::Task<> TobbinWorkerService::requestInterruptForWorker(TobbinWorker worker, QString todoId) const {
    const TobbinWorkspaceAccess access(worker.workspacePath);
    // Works like steerTaskForWorker: the request goes to the path the access object supplies, and
    // requestInterrupt takes its own copies of path and id.
    auto interrupt = [&](const QString &path) { return requestInterrupt(path, todoId); };
    auto work = access.run(interrupt);
    co_await work;
}

QCoro::Task<QSet<QString>> TobbinWorkerService::readInterruptRequestedTaskIds(QString workspacePath) const {
    auto work = runFileWork([workspacePath] {
        QSet<QString> ids;
        const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
        for (const auto &mailbox : listMailboxes(workspacePath)) {
            const QString folder = mailbox.folderPath(TobbinSessionMailbox::kControl);
            for (const QString &name : files::fileNamesEndingWith(root, folder, QString())) {
                // Trimmed before the ending is tested, so a name with a stray space after
                // ".interrupt" still counts as a request.
                const QString trimmed = name.trimmed();
                // The length must exceed the suffix's 10 characters, so a file called just
                // ".interrupt" yields no empty id; "42.interrupt" has 12 and yields "42".
                if (trimmed.size() > kInterruptSuffix.size() && trimmed.endsWith(kInterruptSuffix)) {
                    ids.insert(stem(trimmed, kInterruptSuffix));
                }
            }
        }
        return ids;
    });
    co_return co_await work;
}

QCoro::Task<> TobbinWorkerService::clearInterruptRequest(QString workspacePath, QString todoId) const {
    const auto id = taskIdOrNothing(todoId);
    if (!id) co_return;
    // The name is built from the checked id before the work starts; the flag is then removed from
    // every listed mailbox, matching a request that may have been written to several.
    auto work = runFileWork([workspacePath, name = TobbinSessionMailbox::interruptFlagName(*id)] {
        removeControlFile(workspacePath, name);
    });
    co_await work;
}

QCoro::Task<> TobbinWorkerService::clearSteerRequest(QString workspacePath, QString todoId) const {
    const auto id = taskIdOrNothing(todoId);
    if (!id) co_return;
    auto work = runFileWork(
        [workspacePath, name = TobbinSessionMailbox::steerFlagName(*id)] { removeControlFile(workspacePath, name); });
    co_await work;
}

// Clears the interrupt first and starts on the steer note only when that has finished. A blank id
// makes both steps do nothing.
QCoro::Task<> TobbinWorkerService::clearTaskControls(QString workspacePath, QString todoId) const {
    auto interrupt = clearInterruptRequest(workspacePath, todoId);
    co_await interrupt;
    auto steer = clearSteerRequest(workspacePath, todoId);
    co_await steer;
}
