#pragma once

#include "application/state/models/list_model_base.h"
#include "application/state/settings_controller.h"
#include "domain/tobbin/tobbin_worker.h"
#include "domain/tobbin/tobbin_worker_presence.h"

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

// The supervisor's workers in the controller's order, each with its status as a worker card
// shows it.
class TobbinWorkerListModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)

public:
    enum Role {
        Id = Qt::UserRole + 1,
        Name,
        SystemPrompt,
        AgentProvider,  // "cursorAgent", "codex"
        WorkspacePath,
        WorkspaceLabel,
        HasLocalWorkspace,
        Enabled,
        HomeDeviceId,
        Presence,    // "unknown", "offline", "stale", "onlineIdle", "onlineRunning"
        StatusKind,  // why it has that presence
        StatusCount,
        HeartbeatAt,
        Available,  // online presence and a recent heartbeat: may be handed new work
        Checking,   // a status check of this worker (not of all workers) is running
    };

    struct Row {
        TobbinWorker worker;
        TobbinWorkerStatusDescription status;
        bool available = false;
        bool checking = false;
        friend bool operator==(const Row &, const Row &) = default;
    };

    explicit TobbinWorkerListModel(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void settingsChanged();

private:
    void refresh();

    QPointer<SettingsController> m_settings;
    QMetaObject::Connection m_connection;
    QList<Row> m_rows;
};
