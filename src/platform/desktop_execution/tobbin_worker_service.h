#pragma once

#include "core/clock.h"
#include "core/instant.h"
#include "domain/tobbin/tobbin_execution.h"
#include "domain/tobbin/tobbin_queue.h"
#include "domain/tobbin/tobbin_worker.h"
#include "domain/tobbin/tobbin_worker_presence.h"
#include "domain/todo/todo.h"
#include "l10n/app_localizations.h"
#include "platform/desktop_execution/tobbin_mailbox_protocol.h"
#include "platform/desktop_execution/tobbin_session_mailbox.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <memory>
#include <optional>

class TobbinHeartbeatWatch;

// What enqueueTodo writes: the todo as a task for one worker.
struct TobbinEnqueueRequest {
    QString workspacePath;
    Todo todo;
    QString listName;  // the list's name, or its id when there is no such list
    QString listNote;
    std::optional<QString> conversationId;
    TobbinAgentProvider agentProvider = TobbinAgentProvider::cursorAgent;
    std::optional<QString> resumeSessionId;  // set: the task waits in that session's mailbox
    QString systemPrompt;                    // the todo's target prompt, else the worker's
    QString workerId;
};

// A result read from a results folder. Its file stays until the caller confirms, through
// confirmResultConsumed, that the todo and the conversation index have taken it: a failure in
// between leaves the file for the next pass instead of losing the result.
struct TobbinConsumedResult {
    TobbinMailboxResult result;
    QString filePath;
};

// One run's log file in a mailbox's logs folder.
struct TobbinWorkerLogFile {
    QString path;
    QString fileName;
    Instant modified;
    std::optional<QString> taskId;
    std::optional<QString> sessionId;
    std::optional<QString> headline;
    std::optional<QString> subline;
    std::optional<TobbinAgentProvider> agentProvider;

    // "123.log" and "123-2.log" give "123"; a name whose part after its last dash is not a number
    // gives the whole name before ".log".
    static std::optional<QString> taskIdFromFileName(const QString &fileName);

    friend bool operator==(const TobbinWorkerLogFile &, const TobbinWorkerLogFile &) = default;
};

// The logs of one agent session (or one log without a session), oldest first, never empty.
struct TobbinWorkerLogSession {
    QString sessionId;  // empty for a log that belongs to no known session
    QList<TobbinWorkerLogFile> logs;
    std::optional<TobbinAgentProvider> agentProvider;

    // "session:" + id, else "log:" + the first log's path: what the viewer keeps its selection by.
    QString listId() const;
    // The newest log's non-blank headline, trimmed.
    std::optional<QString> title() const;
    Instant modifiedAt() const;
};

struct TobbinWorkerLogRound {
    int number = 0;  // from 1, counting only the rounds kept
    Instant modified;
    QString transcript;
    std::optional<QString> headline;
    std::optional<QString> subline;
};

// The application's side of a workspace mailbox. It keeps no state but what it has seen of the
// heartbeats (TobbinHeartbeatWatch): every operation works on the files of the workspace it is given. File work runs off the UI thread (runFileWork); the awaiting
// coroutine resumes on its own thread. Agent output (logs, reports) is read with
// TobbinExecutionSummary.
class TobbinWorkerService {
public:
    static constexpr std::int64_t kOwnerLivenessMicros = 300LL * 1000 * 1000;
    // The summary of the failed result that refuses a task file over the record cap, as the app and
    // the worker script both write it: neither runs such a task.
    static inline const QString kTaskTooLargeSummary = QStringLiteral("任务文件超过 1 MiB，已拒绝执行。");

    explicit TobbinWorkerService(std::shared_ptr<const Clock> clock = Clock::system());

    // ---- addressing -------------------------------------------------------------------------------
    // The trimmed id when it is letters A-Z, a-z, digits, ".", "_" and "-", else none.
    static std::optional<QString> sanitizedWorkerId(const std::optional<QString> &workerId);
    static QString workerHeartbeatFileName(const QString &workerId);
    // Where enqueueTodo puts the todo's task with that session. ArgumentError for an invalid id.
    static QString pendingTaskFilePath(const QString &workspacePath, const QString &todoId,
                                       const std::optional<QString> &sessionId);
    // The task note: open subtasks as "- " lines, the todo's note, "分类备注：" + the list's note.
    static QString noteForEnqueue(const Todo &todo, const QString &listNote);
    // A repository can ship any folder of a mailbox as a link out of it (or a file in its place).
    // Such a folder is passed over: nothing is read from it, nothing written into it, and the
    // workspace's other mailboxes and folders go on working. A write aimed into it is refused.
    //
    // The root mailbox first, then each folder directly in its "sessions" folder, but no session
    // mailbox whose way holds a folder that is not a real folder.
    static QList<TobbinSessionMailbox> listMailboxes(const QString &workspacePath);
    // Those folders, relative to the workspace (".tobbin/logs", ".tobbin/sessions/<segment>").
    static QStringList passedOverFolders(const QString &workspacePath);
    // Creates the mailbox folder and its inbox, running, results, logs and control folders where
    // missing, passing over the ones that are not real folders.
    static void ensureMailbox(const TobbinSessionMailbox &mailbox);

    // ---- enqueueing and task copies -------------------------------------------------------------
    // Writes "<id>.task.tmp" and renames it to "<id>.task", so a worker never sees half a task.
    QCoro::Task<> enqueueTodo(TobbinEnqueueRequest request) const;
    QCoro::Task<QList<TobbinOutstandingExecution>> readOutstandingExecutions(QString workspacePath) const;
    QCoro::Task<> discardOutstandingExecution(TobbinOutstandingExecution execution) const;
    // Deletes the todo's running copies whose owner has no live heartbeat; with `evenWithLiveOwner`
    // every running copy (one a live worker failed to delete after writing its result).
    QCoro::Task<> discardRunningTask(QString workspacePath, QString todoId, bool evenWithLiveOwner = false) const;
    QCoro::Task<QSet<QString>> readRunningTaskIdsHeldByLiveWorkers(QString workspacePath) const;

    // ---- heartbeats and status ------------------------------------------------------------------
    QCoro::Task<std::optional<Instant>> readWorkerHeartbeat(QString workspacePath,
                                                            std::optional<QString> workerId) const;
    QCoro::Task<TobbinMailboxSnapshot> readMailboxSnapshot(QString workspacePath,
                                                           std::optional<QString> workerId = std::nullopt) const;
    static TobbinWorkerStatusDescription describeWorkerStatus(const TobbinMailboxSnapshot &snapshot,
                                                              const Clock &clock);
    TobbinWorkerStatusDescription describeWorkerStatus(const TobbinMailboxSnapshot &snapshot) const;

    // ---- control files --------------------------------------------------------------------------
    // Both go to every mailbox that holds the todo's task in inbox or running, else to the root.
    QCoro::Task<> steerTask(QString workspacePath, QString todoId, QString note) const;
    QCoro::Task<> steerTaskForWorker(TobbinWorker worker, QString todoId, QString note) const;
    QCoro::Task<> requestInterrupt(QString workspacePath, QString todoId) const;
    QCoro::Task<> requestInterruptForWorker(TobbinWorker worker, QString todoId) const;
    QCoro::Task<QSet<QString>> readInterruptRequestedTaskIds(QString workspacePath) const;
    QCoro::Task<> clearInterruptRequest(QString workspacePath, QString todoId) const;
    QCoro::Task<> clearSteerRequest(QString workspacePath, QString todoId) const;
    QCoro::Task<> clearTaskControls(QString workspacePath, QString todoId) const;

    // ---- results --------------------------------------------------------------------------------
    // A result belongs to a worker unless its worker id and the given one are both valid and
    // differ, or its agent (named, else inferred from its report) differs from the given one.
    static bool mailboxResultBelongsTo(const TobbinMailboxResult &result, TobbinAgentProvider provider,
                                       const std::optional<QString> &workerId);
    QCoro::Task<QSet<QString>> readPendingResultTaskIds(QString workspacePath, TobbinAgentProvider provider,
                                                        std::optional<QString> workerId) const;
    // The worker's results in path order, each completed from its run's log. Nothing is deleted:
    // confirm each result once it has been applied and recorded.
    QCoro::Task<QList<TobbinConsumedResult>> consumeResults(QString workspacePath, TobbinAgentProvider provider,
                                                            std::optional<QString> workerId) const;
    QCoro::Task<> confirmResultConsumed(TobbinConsumedResult consumed) const;
    // The log's text, else the result's report; a log path outside the mailbox logs is ignored.
    static std::optional<QString> resolveRawAgentOutput(const TobbinMailboxResult &result,
                                                        const QString &workspacePath);
    // Appends the run to the todo's conversation file and returns it.
    QCoro::Task<TobbinExecutionRun> recordConversationRun(TobbinAgentProvider provider, TobbinMailboxResult result,
                                                          QString workspacePath) const;
    // The log path when, with ".." and links resolved, it names a file in a logs folder of this
    // workspace's mailboxes (absolute, or relative to the mailbox root); else none.
    static std::optional<QString> logPathInsideMailbox(const QString &workspacePath, const QString &logPath);

    // ---- logs -------------------------------------------------------------------------------------
    QCoro::Task<QList<TobbinWorkerLogFile>> listWorkerLogs(QString workspacePath) const;
    // Grouped by session, the group of the newest log first; logs of the other agent are left out.
    QCoro::Task<QList<TobbinWorkerLogSession>> listWorkerLogSessions(QString workspacePath,
                                                                     TobbinAgentProvider provider,
                                                                     QString systemPrompt) const;
    static QList<TobbinWorkerLogSession> groupLogsBySession(const QList<TobbinWorkerLogFile> &logs);
    // Each round as the log viewer shows it, events it reads line by line in the language of `texts`
    // (one of AppLocalizations' own, which live for the program's life).
    QCoro::Task<QList<TobbinWorkerLogRound>> readSessionRounds(TobbinWorkerLogSession session,
                                                               const AppLocalizations &texts) const;
    // StateError "找不到执行日志。" when the file is gone.
    QCoro::Task<QString> readLogTranscript(QString path, const AppLocalizations &texts) const;

private:
    std::shared_ptr<const Clock> m_clock;
    std::shared_ptr<TobbinHeartbeatWatch> m_heartbeats;
};
