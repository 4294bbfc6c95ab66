/*
 * Finds, labels, groups and renders the execution logs that runs leave in a workspace's mailboxes.
 * Listing scans the logs folder of each mailbox, completes session ids from the conversation index
 * or the log text, and passes the logs it keeps to groupLogsBySession. Reading starts from a
 * listed path, works out its mailbox root from the folder layout and turns the text into a viewer
 * transcript. The file access runs inside runFileWork, which the coroutines await, and no result
 * is kept between calls.
 */
#include "platform/desktop_execution/tobbin_worker_service.h"

#include "core/app_error.h"
#include "domain/tobbin/tobbin_execution_summary.h"
#include "platform/desktop_execution/tobbin_conversation_index.h"
#include "platform/desktop_execution/tobbin_file_work.h"
#include "platform/desktop_execution/tobbin_mailbox_files.h"

#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <algorithm>

namespace files = TobbinMailboxFiles;

namespace {

const QString kLogSuffix = QStringLiteral(".log");
const QString kMissingLog = QStringLiteral("找不到执行日志。");

// Treats blank text like missing text, so a session id of spaces forms no group and a blank
// headline never becomes a title.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

bool newerFirst(const TobbinWorkerLogFile &a, const TobbinWorkerLogFile &b) { return a.modified.isAfter(b.modified); }

QList<TobbinWorkerLogFile> listLogs(const QString &workspacePath) {
    QList<TobbinWorkerLogFile> logs;
    const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
    for (const auto &mailbox : TobbinWorkerService::listMailboxes(workspacePath)) {
        const QString folder = mailbox.folderPath(TobbinSessionMailbox::kLogs);
        const auto session = trimmedOrNone(mailbox.sessionId());
        for (const QString &name : files::fileNamesEndingWith(root, folder, kLogSuffix, Qt::CaseInsensitive)) {
            TobbinWorkerLogFile log;
            log.path = folder + QLatin1Char('/') + name;
            log.fileName = name;
            log.modified = Instant::fromQDateTime(QFileInfo(log.path).lastModified());
            log.taskId = TobbinWorkerLogFile::taskIdFromFileName(name);
            log.sessionId = session;
            logs.append(log);
        }
    }
    // Logs with equal times keep the order in which the mailboxes and names were scanned.
    std::stable_sort(logs.begin(), logs.end(), newerFirst);
    return logs;
}

// Log path (as stored, with forward slashes, and its bare file name) to session id, from the
// conversation files of the workspace.
QHash<QString, QString> sessionIdsFromConversationIndex(const QString &workspacePath) {
    QHash<QString, QString> index;
    const QString folder = TobbinConversationIndex::directoryPath(workspacePath);
    const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
    for (const QString &name : files::fileNamesEndingWith(root, folder, QStringLiteral(".json"))) {
        const QString todoId = name.left(name.size() - 5);
        for (const auto &run : TobbinConversationIndex::readNow(workspacePath, todoId)) {
            const QString session = run.sessionId.trimmed();
            const QString path = run.logPath.value_or(QString()).trimmed();
            if (session.isEmpty() || path.isEmpty()) continue;
            QString slashed = path;
            slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
            // Each run is filed under up to three keys: "logs\a-1.log" also gets "logs/a-1.log"
            // and "a-1.log". A later insert replaces an earlier one, so for a shared key the last
            // run read wins.
            index.insert(path, session);
            index.insert(slashed, session);
            const QString last = slashed.section(QLatin1Char('/'), -1);
            if (!last.isEmpty()) index.insert(last, session);
        }
    }
    return index;
}

// The mailbox root of a listed log: "<root>/logs/<file>" or "<root>/sessions/<segment>/logs/<file>".
QString mailboxRootOfLog(const QString &path) {
    // Dropping the file name and then "logs" leaves the mailbox folder. For
    // "<root>/sessions/s1/logs/a.log" that is "<root>/sessions/s1", whose parent is named as
    // kSessions, so "<root>" is returned.
    const QString mailbox = QFileInfo(QFileInfo(path).absolutePath()).absolutePath();
    const QFileInfo sessions(QFileInfo(mailbox).absolutePath());
    // Only the root's folder name is needed, so an empty workspace path will do. Comparing it
    // keeps a root that merely sits in a directory called like kSessions from being taken for a
    // session folder.
    const QString rootName = QFileInfo(TobbinSessionMailbox::workspaceRoot(QString())).fileName();
    if (sessions.fileName() == TobbinSessionMailbox::kSessions &&
        QFileInfo(sessions.absolutePath()).fileName() == rootName)
        return sessions.absolutePath();
    return mailbox;
}

QString readTranscript(const QString &path, const AppLocalizations &texts) {
    // Checked first so that a log that is gone gets its own message, apart from one that exists
    // but can't be read.
    if (!QFileInfo::exists(path)) throw StateError(kMissingLog);
    // A link in logs that leads out of the mailbox, or to a FIFO or a device, is not read.
    const auto text = files::readLogText(mailboxRootOfLog(path), path, files::kLogCap);
    if (!text) throw StateError(files::kUnreadableLogMessage);
    return TobbinExecutionSummary::logViewerText(*text, texts);
}

}  // namespace

// ---- records --------------------------------------------------------------------------------------------

std::optional<QString> TobbinWorkerLogFile::taskIdFromFileName(const QString &fileName) {
    // Text after the last dash is dropped only if it is a whole number that fits 64 bits:
    // "fix-ui-17.log" gives "fix-ui", while "fix-ui.log" keeps "fix-ui". A leading dash is no
    // separator, so "-5.log" gives "-5", and a bare ".log" gives none.
    QString rest = fileName.endsWith(kLogSuffix) ? fileName.left(fileName.size() - kLogSuffix.size()) : fileName;
    if (rest.isEmpty()) return std::nullopt;
    const qsizetype dash = rest.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0) return rest;
    const QString after = rest.mid(dash + 1);
    bool isNumber = false;
    after.toLongLong(&isNumber);
    return !after.isEmpty() && isNumber ? rest.left(dash) : rest;
}

// Uses the same prefixes as the keys in groupLogsBySession, which keep a session id and a log path
// from ever being equal.
QString TobbinWorkerLogSession::listId() const {
    if (!sessionId.isEmpty()) return QStringLiteral("session:") + sessionId;
    return QStringLiteral("log:") + (logs.isEmpty() ? QString() : logs.first().path);
}

std::optional<QString> TobbinWorkerLogSession::title() const {
    // Grouped logs run oldest to newest, so walking backwards takes the title from the latest run
    // that has a headline.
    for (auto it = logs.crbegin(); it != logs.crend(); ++it) {
        if (const auto headline = trimmedOrNone(it->headline)) return headline;
    }
    return std::nullopt;
}

Instant TobbinWorkerLogSession::modifiedAt() const {
    Instant latest;
    for (qsizetype i = 0; i < logs.size(); ++i) {
        // The first log always seeds the result, so the default Instant is returned only when
        // there are no logs.
        if (i == 0 || logs[i].modified.isAfter(latest)) latest = logs[i].modified;
    }
    return latest;
}

// ---- listing ----------------------------------------------------------------------------------------------

QCoro::Task<QList<TobbinWorkerLogFile>> TobbinWorkerService::listWorkerLogs(QString workspacePath) const {
    // Opens no log, so headline, subline and agent provider are not filled in here.
    auto work = runFileWork([workspacePath] { return listLogs(workspacePath); });
    co_return co_await work;
}

QCoro::Task<QList<TobbinWorkerLogSession>> TobbinWorkerService::listWorkerLogSessions(QString workspacePath,
                                                                                      TobbinAgentProvider provider,
                                                                                      QString systemPrompt) const {
    auto work = runFileWork([workspacePath, provider, systemPrompt] {
        const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
        const QList<TobbinWorkerLogFile> logs = listLogs(workspacePath);
        if (logs.isEmpty()) return QList<TobbinWorkerLogSession>();
        const QHash<QString, QString> index = sessionIdsFromConversationIndex(workspacePath);
        QList<TobbinWorkerLogFile> kept;
        for (TobbinWorkerLogFile log : logs) {
            std::optional<QString> session = trimmedOrNone(log.sessionId);
            if (!session) {
                QString slashed = log.path;
                slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
                // A mailbox's own session id comes first, then the index, tried from the full path
                // down to the bare file name.
                for (const QString &key : {log.path, slashed, log.fileName}) {
                    if (const auto it = index.constFind(key); it != index.cend()) {
                        session = *it;
                        break;
                    }
                }
            }
            // A log that can't be read is still kept, without headline or provider, and so is one
            // whose provider can't be inferred.
            if (const auto text = files::readLogText(root, log.path, files::kLogCap)) {
                const auto headline = TobbinExecutionSummary::extractPromptHeadline(*text, systemPrompt);
                log.headline = headline.headline;
                log.subline = headline.subline;
                // The log's own text is the last source for the session id.
                if (!session) session = TobbinExecutionSummary::extractSessionId(*text);
                log.agentProvider = TobbinExecutionSummary::inferAgentProvider(*text);
                // A worker's viewer shows only the runs of its own kind of agent.
                if (log.agentProvider && *log.agentProvider != provider) continue;
            }
            if (session) log.sessionId = session;
            kept.append(log);
        }
        return groupLogsBySession(kept);
    });
    co_return co_await work;
}

// Sorts a copy, so callers may pass any order. Logs A at 10, B at 20 and A at 30 are walked as
// A30, B20, A10 and give session A with 10, 30, then session B with 20.
QList<TobbinWorkerLogSession> TobbinWorkerService::groupLogsBySession(const QList<TobbinWorkerLogFile> &logs) {
    QList<TobbinWorkerLogFile> sorted = logs;
    std::stable_sort(sorted.begin(), sorted.end(), newerFirst);
    QList<TobbinWorkerLogSession> sessions;
    QHash<QString, qsizetype> positionByKey;
    for (const auto &log : sorted) {
        const auto session = trimmedOrNone(log.sessionId);
        const QString key = session ? QStringLiteral("session:") + *session : QStringLiteral("log:") + log.path;
        auto it = positionByKey.constFind(key);
        if (it == positionByKey.cend()) {
            // The position must be taken before the append, while size() is still the new
            // session's index.
            it = positionByKey.insert(key, sessions.size());
            sessions.append(TobbinWorkerLogSession{session.value_or(QString()), {}, std::nullopt});
        }
        sessions[*it].logs.prepend(log);  // walking newest first: prepending leaves them oldest first
    }
    // A session takes the provider of its oldest log that has one.
    for (auto &session : sessions) {
        for (const auto &log : session.logs) {
            if (log.agentProvider) {
                session.agentProvider = log.agentProvider;
                break;
            }
        }
    }
    return sessions;
}

// ---- reading --------------------------------------------------------------------------------------------

QCoro::Task<QList<TobbinWorkerLogRound>> TobbinWorkerService::readSessionRounds(TobbinWorkerLogSession session,
                                                                                const AppLocalizations &texts) const {
    // Holds texts by reference, so it must outlive the awaited work. One log that is missing or
    // unreadable fails the whole read.
    auto work = runFileWork([logs = session.logs, &texts] {
        QList<TobbinWorkerLogRound> rounds;
        for (const auto &log : logs) {
            const QString transcript = readTranscript(log.path, texts);
            if (transcript.trimmed().isEmpty()) continue;
            // Numbered from the rounds already added, so a blank transcript leaves no gap: three
            // logs with a blank second become rounds 1 and 2.
            rounds.append(TobbinWorkerLogRound{static_cast<int>(rounds.size()) + 1, log.modified, transcript,
                                               log.headline, log.subline});
        }
        return rounds;
    });
    co_return co_await work;
}

QCoro::Task<QString> TobbinWorkerService::readLogTranscript(QString path, const AppLocalizations &texts) const {
    // Expects a path shaped like a listed one, since the mailbox root is derived from its folders.
    auto work = runFileWork([path, &texts] { return readTranscript(path, texts); });
    co_return co_await work;
}
