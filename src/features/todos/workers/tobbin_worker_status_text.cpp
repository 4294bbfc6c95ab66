/*
 * Maps the kind of a worker's status to a text key and fills in the count or time that the key's
 * text takes. The verdict line is built first, and a second line is added only when folders were
 * passed over. The status wording comes from the AppLocalizations passed in, while the agent
 * labels are fixed here.
 */
#include "features/todos/workers/tobbin_worker_status_text.h"

#include "l10n/app_localizations.h"

namespace {

// Both numbers are padded with zeros to two digits in base 10, so hour 9 and minute 5 give
// "09:05".
QString clockTime(const std::optional<Instant> &heartbeatAt, const Clock &clock) {
    const Instant::Fields f = (heartbeatAt ? heartbeatAt->toLocal() : clock.now()).fields();
    return QStringLiteral("%1:%2").arg(f.hour, 2, 10, QLatin1Char('0')).arg(f.minute, 2, 10, QLatin1Char('0'));
}

// The verdict's own line, without the folders passed over.
QString verdictText(const AppLocalizations &texts, const TobbinWorkerStatusDescription &status, const Clock &clock) {
    using K = TobbinWorkerStatusKind;
    // Made once for the kinds whose text takes {n}; the others ignore it.
    const QString n = QString::number(status.count);
    switch (status.kind) {
    case K::noWorker: return texts.text(QStringLiteral("tobbinStatusNoWorker"));
    case K::noHeartbeat: return texts.text(QStringLiteral("tobbinStatusNoHeartbeat"));
    case K::running: return texts.text(QStringLiteral("tobbinStatusRunning"), {{QStringLiteral("n"), n}});
    case K::heartbeatExpired:
        return texts.text(QStringLiteral("tobbinStatusHeartbeatExpired"),
                          {{QStringLiteral("time"), clockTime(status.heartbeatAt, clock)}});
    case K::recentHeartbeat:
        return texts.text(QStringLiteral("tobbinStatusRecentHeartbeat"),
                          {{QStringLiteral("time"), clockTime(status.heartbeatAt, clock)}});
    case K::inboxWaiting: return texts.text(QStringLiteral("tobbinStatusInboxWaiting"), {{QStringLiteral("n"), n}});
    case K::idle: return texts.text(QStringLiteral("tobbinStatusIdle"));
    case K::unavailable: return texts.text(QStringLiteral("tobbinStatusUnavailable"));
    // The only kind with two numbers: a count of 3 with 2 running workers fills {n} with "3" and
    // {m} with "2".
    case K::summaryRunning:
        return texts.text(
            QStringLiteral("tobbinStatusSummaryRunning"),
            {{QStringLiteral("n"), n}, {QStringLiteral("m"), QString::number(status.runningWorkerCount)}});
    case K::summaryIdle: return texts.text(QStringLiteral("tobbinStatusSummaryIdle"), {{QStringLiteral("n"), n}});
    case K::summaryStale: return texts.text(QStringLiteral("tobbinStatusSummaryStale"), {{QStringLiteral("n"), n}});
    case K::summaryOffline: return texts.text(QStringLiteral("tobbinStatusSummaryOffline"));
    }
    // The switch has no default label, so a compiler can warn about a kind left out; at run time
    // such a kind gives an empty verdict.
    return {};
}

}  // namespace

QString tobbinWorkerStatusText(const AppLocalizations &texts, const TobbinWorkerStatusDescription &status,
                               const Clock &clock) {
    const QString verdict = verdictText(texts, status, clock);
    if (status.passedOverFolders.isEmpty()) return verdict;
    // The separator is looked up like any other text, so the punctuation of the list follows the
    // language.
    const QString folders = status.passedOverFolders.join(texts.text(QStringLiteral("tobbinStatusFolderSeparator")));
    return verdict + QLatin1Char('\n') +
           texts.text(QStringLiteral("tobbinStatusFoldersPassedOver"), {{QStringLiteral("folders"), folders}});
}

QString tobbinAgentLabel(TobbinAgentProvider provider) {
    // Any provider other than codex takes the second label, so a new provider needs its own case
    // here.
    return provider == TobbinAgentProvider::codex ? QStringLiteral("Codex") : QStringLiteral("Cursor Agent");
}
