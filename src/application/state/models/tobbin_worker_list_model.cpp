/*
 * Lists the workers of a settings controller, each joined with its status, its online state and
 * whether it is being checked. refresh() works these out and stores them in the row, so data()
 * only reads. They stay as they were until the controller next emits changed() or another
 * controller is set.
 */
#include "application/state/models/tobbin_worker_list_model.h"

#include "application/state/settings_controller.h"

namespace {
// The worker's id alone pairs old and new rows, so a worker keeps its row when its status differs.
QString idOf(const TobbinWorkerListModel::Row &row) { return row.worker.id; }
}  // namespace

TobbinWorkerListModel::TobbinWorkerListModel(QObject *parent) : ListModelBase(parent) {}

void TobbinWorkerListModel::setSettings(SettingsController *settings) {
    if (!follow(m_settings, settings, m_connection, [this] { refresh(); })) return;
    refresh();
    emit settingsChanged();
}

void TobbinWorkerListModel::refresh() {
    QList<Row> next;
    if (m_settings) {
        const bool checking = m_settings->checkingTobbinStatus();
        // With a check running for id b, the row of b gets checking true and the row of a gets
        // false. Once no check runs, an id still held here has no effect.
        const std::optional<QString> &checkedId = m_settings->checkingTobbinWorkerId();
        for (const TobbinWorker &worker : m_settings->tobbinWorkers()) {
            const TobbinWorkerStatusDescription status = m_settings->statusForWorker(worker);
            // A check of every worker (no id) spins on no card.
            next.append(
                Row{worker, status, m_settings->isTobbinWorkerOnline(worker), checking && checkedId == worker.id});
        }
    }
    // Without settings next is still empty here, and all rows go.
    applyRows(m_rows, next, idOf, std::equal_to<Row>());
}

int TobbinWorkerListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TobbinWorkerListModel::data(const QModelIndex &index, int role) const {
    // Turns away an index outside the rows or one with a parent, so at() below gets a row that
    // exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row &row = m_rows.at(index.row());
    const TobbinWorker &w = row.worker;
    switch (role) {
    case Id: return w.id;
    case Name: return w.name;
    case SystemPrompt: return w.systemPrompt;
    case AgentProvider: return tobbinAgentProviderName(w.agentProvider);
    case WorkspacePath: return w.workspacePath.value_or(QString());
    case WorkspaceLabel: return w.workspaceLabel.value_or(QString());
    case HasLocalWorkspace: return w.hasLocalWorkspace();
    case Enabled: return w.enabled;
    case HomeDeviceId: return w.homeDeviceId.value_or(QString());
    case Presence: return tobbinWorkerPresenceName(row.status.presence);
    case StatusKind: return tobbinWorkerStatusKindName(row.status.kind);
    case StatusCount: return QVariant::fromValue<qint64>(row.status.count);
    // A worker with no heartbeat gives an invalid QDateTime, which a delegate must tell from a
    // real time.
    case HeartbeatAt: return row.status.heartbeatAt ? row.status.heartbeatAt->toLocal().toQDateTime() : QDateTime();
    case Available: return row.available;
    case Checking: return row.checking;
    default: return {};
    }
}

QHash<int, QByteArray> TobbinWorkerListModel::roleNames() const {
    // Delegates bind to these names; a role left out here cannot be reached by name from QML.
    return {{Id, "id"},
            {Name, "name"},
            {SystemPrompt, "systemPrompt"},
            {AgentProvider, "agentProvider"},
            {WorkspacePath, "workspacePath"},
            {WorkspaceLabel, "workspaceLabel"},
            {HasLocalWorkspace, "hasLocalWorkspace"},
            {Enabled, "enabled"},
            {HomeDeviceId, "homeDeviceId"},
            {Presence, "presence"},
            {StatusKind, "statusKind"},
            {StatusCount, "statusCount"},
            {HeartbeatAt, "heartbeatAt"},
            {Available, "available"},
            {Checking, "checking"}};
}
