/*
 * Turns a worker's self-check into the rows, title and summary of a sheet. open() looks the worker
 * up, has TobbinWorkerCheckRow::build pair each check item with its localized texts, then flattens
 * the rows into variant maps that QML can read by key. The result is a snapshot: no controller
 * signal is followed here, so a later change of the worker or of the language shows after another
 * open().
 */
#include "features/todos/workers/tobbin_worker_checks_view_model.h"

#include "application/state/tobbin_workers_controller.h"
#include "core/clock_style.h"
#include "features/todos/workers/tobbin_worker_status_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QtCore/QLocale>
#include <QtCore/QVariantMap>

namespace {

QString say(const AppLocalizations &texts, const char *key, const QHash<QString, QString> &args = {}) {
    return texts.text(QString::fromLatin1(key), args);
}

// Gives the text stored under "state" in the row maps. The switch has no default, so a compiler
// can warn when an enumerator is added without a case; such a value would come out as an empty
// string.
QString stateName(TobbinWorkerCheckState state) {
    switch (state) {
    case TobbinWorkerCheckState::ok: return QStringLiteral("ok");
    case TobbinWorkerCheckState::attention: return QStringLiteral("attention");
    case TobbinWorkerCheckState::blocked: return QStringLiteral("blocked");
    }
    return {};
}

// These keys identify the action independently of the language, while actionLabelOf gives the text
// to display; a new action needs a case in both.
QString actionKeyOf(TobbinWorkerCheckAction action) {
    switch (action) {
    case TobbinWorkerCheckAction::chooseWorkspace: return QStringLiteral("chooseWorkspace");
    case TobbinWorkerCheckAction::launch: return QStringLiteral("launch");
    case TobbinWorkerCheckAction::refreshStatus: return QStringLiteral("refreshStatus");
    case TobbinWorkerCheckAction::openAgentGuide: return QStringLiteral("openAgentGuide");
    }
    return {};
}

QString actionLabelOf(const AppLocalizations &texts, TobbinWorkerCheckAction action) {
    switch (action) {
    case TobbinWorkerCheckAction::chooseWorkspace: return say(texts, "tobbinCheckActionChooseWorkspace");
    case TobbinWorkerCheckAction::launch: return say(texts, "tobbinCheckActionLaunch");
    case TobbinWorkerCheckAction::refreshStatus: return say(texts, "tobbinCheckActionRefresh");
    case TobbinWorkerCheckAction::openAgentGuide: return say(texts, "tobbinCheckActionGuide");
    }
    return {};
}


QString detailOf(const AppLocalizations &texts, const TobbinWorkerCheckItem &item, const TobbinWorker &worker) {
    switch (item.id) {
    case TobbinWorkerCheckId::workspace: {
        if (!worker.hasLocalWorkspace()) return say(texts, "tobbinCheckWorkspaceNone");
        // A missing or blank label falls back to the path: a label of two spaces trims to empty,
        // so the path is shown in its place.
        const QString label = worker.workspaceLabel.value_or(QString()).trimmed();
        return say(texts, "tobbinCheckWorkspaceBound",
                   {{QStringLiteral("label"), label.isEmpty() ? worker.workspacePath.value_or(QString()) : label}});
    }
    case TobbinWorkerCheckId::running:
        // Tested before the state, so a disabled worker is described as disabled whatever state
        // the item carries.
        if (!worker.enabled) return say(texts, "tobbinCheckRunningDisabled");
        return item.state == TobbinWorkerCheckState::ok ? say(texts, "tobbinCheckRunningOnline")
                                                        : say(texts, "tobbinCheckRunningStopped");
    case TobbinWorkerCheckId::heartbeat:
        // The early return also guards the dereference below, since a worker may have no heartbeat
        // yet.
        if (!item.heartbeatAt) return say(texts, "tobbinCheckHeartbeatNone");
        return say(texts, "tobbinCheckHeartbeatAt",
                   {{QStringLiteral("time"),
                     TobbinWorkerCheckRow::heartbeatTime(texts, *item.heartbeatAt, uses24HourClock())}});
    case TobbinWorkerCheckId::agent:
        return say(texts, "tobbinCheckAgentDetail",
                   {{QStringLiteral("agent"), tobbinAgentLabel(worker.agentProvider)}});
    }
    return {};
}

QString labelOf(const AppLocalizations &texts, TobbinWorkerCheckId id) {
    switch (id) {
    case TobbinWorkerCheckId::workspace: return say(texts, "tobbinCheckWorkspace");
    case TobbinWorkerCheckId::running: return say(texts, "tobbinCheckRunning");
    case TobbinWorkerCheckId::heartbeat: return say(texts, "tobbinCheckHeartbeat");
    case TobbinWorkerCheckId::agent: return say(texts, "tobbinCheckAgent");
    }
    return {};
}

}  // namespace

// Converts to local time and passes on the time of day without the date, so heartbeats from 09:30
// today and 09:30 yesterday give the same text.
QString TobbinWorkerCheckRow::heartbeatTime(const AppLocalizations &texts, const Instant &at, bool twentyFourHour) {
    return shortTimeOfDay(at.toLocal().toQDateTime().time(), texts.isChinese(), twentyFourHour);
}

QList<TobbinWorkerCheckRow> TobbinWorkerCheckRow::build(const AppLocalizations &texts,
                                                        const TobbinWorkerStatusDescription &status,
                                                        const TobbinWorker &worker) {
    QList<TobbinWorkerCheckRow> rows;
    for (const TobbinWorkerCheckItem &item : buildTobbinWorkerChecks(true, status, worker)) {
        // The row owns a copy of the item, which lets the state be changed below. Both action
        // texts start empty and stay empty when the item has no action.
        TobbinWorkerCheckRow row{item, labelOf(texts, item.id), detailOf(texts, item, worker), {}, {}};
        // A worker that stopped at its start left word why (a workspace marked untrusted): that is
        // the point to fix, not a guess about the agent's installation.
        if (item.id == TobbinWorkerCheckId::agent && status.notReadyReason) {
            // open() counts open points from this copy, so the agent row adds to the total even if
            // the check itself came back ok. An action set on the item is kept.
            row.item.state = TobbinWorkerCheckState::blocked;
            row.detail = say(texts, "tobbinCheckAgentStopped", {{QStringLiteral("reason"), *status.notReadyReason}});
        }
        if (item.action) {
            row.actionKey = actionKeyOf(*item.action);
            row.actionLabel = actionLabelOf(texts, *item.action);
        }
        rows.append(row);
    }
    return rows;
}

// Swapping the controller leaves the rows of an earlier open() in place until the next successful
// one.
void TobbinWorkerChecksViewModel::setWorkers(TobbinWorkersController *workers) {
    if (workers == m_workers) return;
    m_workers = workers;
    emit workersChanged();
}

bool TobbinWorkerChecksViewModel::open(const QString &workerId) {
    const auto worker = m_workers ? m_workers->tobbinWorkerById(workerId) : std::nullopt;
    // An unknown id or a missing controller returns before any member is touched, so the previous
    // snapshot survives and no signal is sent.
    if (!worker) return false;
    const AppLocalizations &texts = LocalizationState::instance()->current();
    const QList<TobbinWorkerCheckRow> rows =
        TobbinWorkerCheckRow::build(texts, m_workers->statusForWorker(*worker), *worker);
    m_workerId = worker->id;
    m_title = say(texts, "tobbinChecksTitle", {{QStringLiteral("worker"), worker->name}});
    // Count and rows start over because open() may run repeatedly on the same object. Rows with
    // the states ok, attention, blocked, ok leave m_openCount at 2, and the summary then takes the
    // "to fix" text with n = 2.
    m_openCount = 0;
    m_rows.clear();
    for (const TobbinWorkerCheckRow &row : rows) {
        if (row.item.state != TobbinWorkerCheckState::ok) ++m_openCount;
        // Keeps what follows the first dot of the id's text, so "a.b" becomes "b"; a text without
        // a dot would give an empty key.
        m_rows.append(QVariantMap{{QStringLiteral("key"), toString(row.item.id).section(QLatin1Char('.'), 1)},
                                  {QStringLiteral("state"), stateName(row.item.state)},
                                  {QStringLiteral("label"), row.label},
                                  {QStringLiteral("detail"), row.detail},
                                  {QStringLiteral("actionKey"), row.actionKey},
                                  {QStringLiteral("actionLabel"), row.actionLabel}});
    }
    m_summary = m_openCount > 0 ? say(texts, "tobbinChecksToFix", {{QStringLiteral("n"), QString::number(m_openCount)}})
                                : say(texts, "tobbinChecksAllSet");
    // Sent once all the members are filled, so a binding that rereads them finds title, rows and
    // summary of the same worker.
    emit snapshotChanged();
    return true;
}
