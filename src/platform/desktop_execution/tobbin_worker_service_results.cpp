#include "platform/desktop_execution/tobbin_worker_service.h"

#include "core/app_error.h"
#include "domain/tobbin/tobbin_execution_summary.h"
#include "platform/desktop_execution/tobbin_conversation_index.h"
#include "platform/desktop_execution/tobbin_file_work.h"
#include "platform/desktop_execution/tobbin_mailbox_files.h"
#include "platform/desktop_execution/tobbin_mailbox_ids.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <algorithm>

namespace files = TobbinMailboxFiles;
using TobbinMailboxFiles::kPathCase;

namespace {

const QString kResultSuffix = QStringLiteral(".result");

// "<root>/logs/<file>" or "<root>/sessions/<segment>/logs/<file>", on cleaned paths.
bool isInMailboxLogs(const QString &path, const QString &root) {
    if (!path.startsWith(root + QLatin1Char('/'), kPathCase)) return false;
    const QStringList parts = path.mid(root.size() + 1).split(QLatin1Char('/'));
    if (parts.contains(QString())) return false;
    auto is = [](const QString &part, const QString &name) { return part.compare(name, kPathCase) == 0; };
    if (parts.size() == 2) return is(parts[0], TobbinSessionMailbox::kLogs);
    if (parts.size() == 4)
        return is(parts[0], TobbinSessionMailbox::kSessions) && is(parts[2], TobbinSessionMailbox::kLogs);
    return false;
}

bool belongsTo(const TobbinMailboxResult &result, TobbinAgentProvider provider,
               const std::optional<QString> &workerId) {
    const auto resultWorker = TobbinMailboxIds::sanitizedWorkerId(result.workerId);
    const auto givenWorker = TobbinMailboxIds::sanitizedWorkerId(workerId);
    // Named by this worker, it is this worker's answer whatever agent the task asked for: a task
    // for an agent the worker did not make ready comes back failed, and nobody else would read it.
    if (resultWorker && givenWorker) return *resultWorker == *givenWorker;
    std::optional<TobbinAgentProvider> agent = result.agentProvider;
    if (!agent && result.report) agent = TobbinExecutionSummary::inferAgentProvider(*result.report);
    return !agent || *agent == provider;
}

// The log's text (trimmed) when the log path names a readable, non-blank log inside the mailbox
// logs; else the report. StateError for a log that exists but cannot be read.
std::optional<QString> rawAgentOutput(const TobbinMailboxResult &result, const QString &workspacePath) {
    if (result.logPath && !result.logPath->trimmed().isEmpty()) {
        const auto path = TobbinWorkerService::logPathInsideMailbox(workspacePath, *result.logPath);
        const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
        // A log past the cap is passed over for good (the report stands), never waited on.
        if (path && files::isFile(root, *path) && QFileInfo(*path).size() <= files::kLogCap) {
            const auto text = files::readLogText(root, *path, files::kLogCap);
            if (!text) throw StateError(files::kUnreadableLogMessage);
            const QString trimmed = text->trimmed();
            if (!trimmed.isEmpty()) return trimmed;
        }
    }
    if (result.report) {
        const QString report = result.report->trimmed();
        if (!report.isEmpty()) return report;
    }
    return std::nullopt;
}

// The decoded result completed from the run's raw output.
TobbinMailboxResult completeFromOutput(TobbinMailboxResult result, const QString &workspacePath) {
    if (result.logPath && !TobbinWorkerService::logPathInsideMailbox(workspacePath, *result.logPath))
        result.logPath.reset();
    const auto raw = rawAgentOutput(result, workspacePath);
    if (!raw) return result;
    const TobbinRunOutcome outcome =
        TobbinExecutionSummary::summarizeRun(*raw, result.status, result.summary, result.sessionId);
    result.report = outcome.report;
    result.summary = outcome.summary;
    result.status = outcome.status;
    result.sessionId = outcome.sessionId;
    result.unknownSessionId = outcome.unknownSessionId;
    return result;
}

// The worker names no conversation and stamps its finish to the second, so two runs of one todo
// ending in the same second would share the id made from that stamp and the todo would keep only
// the later. The file's own write time tells them apart, and names a result read again after a
// failed delete as before, so that read replaces rather than repeats its run.
std::optional<QString> conversationOfUnnamedRun(const TobbinMailboxResult &result, const QString &path) {
    const QDateTime written = QFileInfo(path).lastModified();
    if (!written.isValid()) return std::nullopt;
    return result.taskId.trimmed() + QLatin1Char('-') + QString::number(written.toMSecsSinceEpoch());
}

// A session id becomes a mailbox folder and a resume argument: one that is no valid id is dropped,
// so the run is recorded without it and the next hand-over starts a new session.
TobbinMailboxResult withValidSession(TobbinMailboxResult result) {
    if (result.sessionId) {
        const QString id = result.sessionId->trimmed();
        if (TobbinMailboxIds::isValidSessionId(id))
            result.sessionId = id;
        else
            result.sessionId.reset();
    }
    return result;
}

}  // namespace

std::optional<QString> TobbinWorkerService::logPathInsideMailbox(const QString &workspacePath, const QString &logPath) {
    QString raw = logPath.trimmed();
    if (raw.isEmpty()) return std::nullopt;
    // The worker script runs on Windows and writes backslashes.
    raw.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString root = QDir::cleanPath(TobbinSessionMailbox::workspaceRoot(workspacePath));
    const QString candidate = QDir::cleanPath(QDir::isAbsolutePath(raw) ? raw : root + QLatin1Char('/') + raw);
    if (!isInMailboxLogs(candidate, root)) return std::nullopt;
    const QFileInfo info(candidate);
    if (!info.exists()) return candidate;
    // A link inside logs must not lead out of them.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonical.isEmpty() || !isInMailboxLogs(canonical, canonicalRoot))
        return std::nullopt;
    return canonical;
}

bool TobbinWorkerService::mailboxResultBelongsTo(const TobbinMailboxResult &result, TobbinAgentProvider provider,
                                                 const std::optional<QString> &workerId) {
    return belongsTo(result, provider, workerId);
}

std::optional<QString> TobbinWorkerService::resolveRawAgentOutput(const TobbinMailboxResult &result,
                                                                  const QString &workspacePath) {
    return rawAgentOutput(result, workspacePath);
}

QCoro::Task<QSet<QString>> TobbinWorkerService::readPendingResultTaskIds(QString workspacePath,
                                                                         TobbinAgentProvider provider,
                                                                         std::optional<QString> workerId) const {
    auto work = runFileWork([workspacePath, provider, workerId] {
        QSet<QString> ids;
        const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
        for (const auto &mailbox : listMailboxes(workspacePath)) {
            const QString folder = mailbox.folderPath(TobbinSessionMailbox::kResults);
            for (const QString &name : files::fileNamesEndingWith(root, folder, kResultSuffix)) {
                const auto text = files::readText(root, folder + QLatin1Char('/') + name);
                if (!text) continue;
                const TobbinMailboxResult result = TobbinMailboxProtocol::decodeResult(*text);
                const QString id = result.taskId.trimmed();
                if (!id.isEmpty() && belongsTo(result, provider, workerId)) ids.insert(id);
            }
        }
        return ids;
    });
    co_return co_await work;
}

QCoro::Task<QList<TobbinConsumedResult>> TobbinWorkerService::consumeResults(QString workspacePath,
                                                                             TobbinAgentProvider provider,
                                                                             std::optional<QString> workerId) const {
    auto work = runFileWork([workspacePath, provider, workerId] {
        QList<TobbinConsumedResult> consumed;
        const QString root = TobbinSessionMailbox::workspaceRoot(workspacePath);
        for (const auto &mailbox : listMailboxes(workspacePath)) {
            ensureMailbox(mailbox);
            const QString folder = mailbox.folderPath(TobbinSessionMailbox::kResults);
            QStringList paths;
            for (const QString &name : files::fileNamesEndingWith(root, folder, kResultSuffix))
                paths.append(folder + QLatin1Char('/') + name);
            std::sort(paths.begin(), paths.end());
            for (const QString &path : paths) {
                const auto text = files::readText(root, path);
                if (!text) continue;  // tried again on the next pass
                TobbinMailboxResult decoded = TobbinMailboxProtocol::decodeResult(*text);
                // A result for no todo id (or one that could climb out of the conversations folder)
                // can never be applied: it stays where it is.
                if (!TobbinMailboxIds::isValidTaskId(decoded.taskId.trimmed())) continue;
                if (!belongsTo(decoded, provider, workerId)) continue;
                if (!decoded.conversationId) decoded.conversationId = conversationOfUnnamedRun(decoded, path);
                try {
                    consumed.append(
                        TobbinConsumedResult{withValidSession(completeFromOutput(decoded, workspacePath)), path});
                } catch (const QuillmereException &) {
                    // An unreadable log: the result waits for the next pass.
                }
            }
        }
        return consumed;
    });
    co_return co_await work;
}

QCoro::Task<> TobbinWorkerService::confirmResultConsumed(TobbinConsumedResult consumed) const {
    auto work = runFileWork([path = consumed.filePath] { files::removeIfExists(path); });
    co_await work;
}

QCoro::Task<TobbinExecutionRun> TobbinWorkerService::recordConversationRun(TobbinAgentProvider provider,
                                                                           TobbinMailboxResult result,
                                                                           QString workspacePath) const {
    const QString taskId = TobbinMailboxIds::requireTaskId(result.taskId);
    TobbinExecutionRun run;
    run.finishedAt = result.finishedAt.value_or(m_clock->nowUtc());
    const QString session = result.sessionId.value_or(QString()).trimmed();
    run.sessionId = session.isEmpty() ? QStringLiteral("pending-") + result.taskId : session;
    const QString conversation = result.conversationId.value_or(QString()).trimmed();
    run.conversationId = conversation.isEmpty()
                             ? result.taskId + QLatin1Char('-') + QString::number(run.finishedAt.millisSinceEpoch())
                             : conversation;
    run.status = result.status;
    const QString report = result.report.value_or(QString()).trimmed();
    run.summary = report.isEmpty() ? result.summary : report;
    run.logPath = result.logPath;
    run.agentProvider = tobbinAgentProviderName(provider);
    auto append = TobbinConversationIndex::append(workspacePath, taskId, run);
    co_await append;
    co_return run;
}
