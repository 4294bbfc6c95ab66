#pragma once

#include "core/clock.h"
#include "domain/tobbin/tobbin_worker.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class SettingsController;
class TobbinWorkersController;

// The worker editor: name, agent, prompt, workspace folder and the enabled switch of a new or an
// existing worker. Nothing is stored before save(); every rule on the values is the controller's,
// and the editor shows its verdict.
//
// A new worker's id is fixed by the first successful folder choice and kept through later
// choices, so the folder and the worker saved with it belong together.
class TobbinWorkerEditorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/settings_controller.h")
    Q_MOC_INCLUDE("application/state/tobbin_workers_controller.h")

    // The supervisor's name comes from the settings; the rules on the values are the workers'.
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(TobbinWorkersController *workers READ workers WRITE setWorkers NOTIFY workersChanged)
    Q_PROPERTY(bool isNew READ isNew NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString initialName READ initialName NOTIFY stateChanged)
    Q_PROPERTY(QString initialPrompt READ initialPrompt NOTIFY stateChanged)
    Q_PROPERTY(QStringList agentLabels READ agentLabels CONSTANT)
    Q_PROPERTY(int agentIndex READ agentIndex NOTIFY stateChanged)
    // A path is set (even an empty one): "Clear Workspace" shows.
    Q_PROPERTY(bool hasWorkspacePath READ hasWorkspacePath NOTIFY stateChanged)
    Q_PROPERTY(QString workspaceText READ workspaceText NOTIFY stateChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
    Q_PROPERTY(bool picking READ picking NOTIFY stateChanged)

public:
    explicit TobbinWorkerEditorViewModel(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    TobbinWorkersController *workers() const;
    void setWorkers(TobbinWorkersController *workers);
    void setClock(std::shared_ptr<const Clock> clock) { m_clock = std::move(clock); }

    bool isNew() const { return !m_worker.has_value(); }
    QString title() const;
    QString initialName() const { return m_worker ? m_worker->name : QString(); }
    QString initialPrompt() const { return m_worker ? m_worker->systemPrompt : QString(); }
    static QStringList agentLabels();
    int agentIndex() const { return static_cast<int>(m_agent); }
    bool hasWorkspacePath() const { return m_path.has_value(); }
    QString workspaceText() const;
    bool enabled() const { return m_enabled; }
    void setEnabled(bool value);
    QString errorText() const { return m_errorText; }
    bool saving() const { return m_saving; }
    bool picking() const { return m_picking; }
    // The id the worker will be saved under: the edited worker's, else the one fixed by a folder pick.
    std::optional<QString> workerId() const;

    // Starts over from the stored worker ("" or an unknown id: a new one): each time the dialog opens.
    Q_INVOKABLE void start(const QString &workerId);
    // The dialog closed: a folder pick still open changes nothing any more.
    Q_INVOKABLE void stop();
    Q_INVOKABLE void chooseAgent(int index);
    // Opens the folder picker; a chosen folder is taken once it answers, a cancel changes nothing.
    Q_INVOKABLE void pickWorkspace();
    Q_INVOKABLE void clearWorkspace();
    // Stores the worker. True: closed(id) has been emitted ("" for a new worker saved without a
    // folder pick, which has no id fixed here). False: the error line says why.
    Q_INVOKABLE bool save(const QString &name, const QString &prompt);

signals:
    void settingsChanged();
    void workersChanged();
    void stateChanged();
    void closed(const QString &workerId);

private:
    static QCoro::Task<> runPick(QPointer<TobbinWorkerEditorViewModel> self, int session, QString id);
    void takePickedFolder(int session, const QString &id, const std::optional<QString> &path);

    QPointer<SettingsController> m_settings;
    QPointer<TobbinWorkersController> m_workers;
    std::shared_ptr<const Clock> m_clock;
    int m_session = 0;  // counts dialog openings and closings: an answer for an older one is dropped
    std::optional<TobbinWorker> m_worker;
    TobbinAgentProvider m_agent = TobbinAgentProvider::cursorAgent;
    std::optional<QString> m_path;
    bool m_enabled = true;
    QString m_errorText;
    std::optional<QString> m_pendingNewId;
    bool m_saving = false;
    bool m_picking = false;
};
