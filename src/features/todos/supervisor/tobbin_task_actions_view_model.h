#pragma once

#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "domain/tobbin/tobbin_worker.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>

class AppLocalizations;

// Which worker a todo is queued for.
struct TobbinQueueWorkerChoice {
    enum class Kind { selected, noneAvailable, ask };
    Kind kind = Kind::noneAvailable;
    std::optional<TobbinWorker> worker;  // selected
    QList<TobbinWorker> options;         // ask: the available workers, in order
    int offlineCount = 0;                // ask: enabled workers not among the options

    // The preferred worker when it is available, else the only available one; none available:
    // noneAvailable; two or more: ask.
    static TobbinQueueWorkerChoice decide(const QList<TobbinWorker> &available, const QList<TobbinWorker> &enabled,
                                          const QString &preferredWorkerId);
};

// The rules and texts of the supervisor's task actions that a list page's cards offer (queue,
// stop queueing, interrupt, steer, continue or requeue after an interrupt, reassign) and of the
// app bar's worker entry. The screens call the root's dispatch operations themselves and bring
// the answers here for their words.
class TobbinTaskActionsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TodoController *todos READ todos WRITE setTodos NOTIFY todosChanged)
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(TobbinWorkersController *workers READ workers WRITE setWorkers NOTIFY workerControllerChanged)
    // The supervisor's display name.
    Q_PROPERTY(QString tobbinName READ tobbinName NOTIFY workersChanged)
    // Enabled and online workers.
    Q_PROPERTY(int availableWorkerCount READ availableWorkerCount NOTIFY workersChanged)
    Q_PROPERTY(QString workerEntryToolTip READ workerEntryToolTip NOTIFY workersChanged)

public:
    explicit TobbinTaskActionsViewModel(QObject *parent = nullptr);

    TodoController *todos() const { return m_todos; }
    void setTodos(TodoController *todos);
    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    TobbinWorkersController *workers() const { return m_workers; }
    void setWorkers(TobbinWorkersController *workers);

    QString tobbinName() const;
    int availableWorkerCount() const;
    QString workerEntryToolTip() const;
    static QString workerEntryToolTip(const AppLocalizations &texts, int available, bool anyConfigured);

    Q_INVOKABLE QString queueResultText(const QString &result) const;
    // The dispatch loop refused a hand-over because nobody is signed in.
    Q_INVOKABLE bool isSignInAnswer(const QString &result) const;
    Q_INVOKABLE QString stopResultText(bool stopped) const;
    Q_INVOKABLE QString interruptResultText(bool sent) const;
    Q_INVOKABLE QString steerResultText(bool sent) const;
    Q_INVOKABLE QString steerDialogTitle() const;

    // Whether Continue and Requeue are offered: a paused supervisor todo whose run has stopped.
    Q_INVOKABLE bool canResume(const QString &todoId) const;
    // Requeues such a todo (in its session when `inSession`): the message to show, or "" when the
    // todo no longer qualifies and nothing changed.
    Q_INVOKABLE QString resume(const QString &todoId, bool inSession);

    // The reassign sheet's rows: every enabled worker, online or not, in stored order, as
    // {id, name, statusText, online, selected}. Empty: say noReassignCandidatesText().
    Q_INVOKABLE QVariantList reassignCandidates(const QString &todoId) const;
    Q_INVOKABLE QString noReassignCandidatesText() const;
    // What the dispatch loop's answer to a reassignment means: its own message when it gave one,
    // else the outcome in general words.
    Q_INVOKABLE QString reassignResultText(bool reassigned, const QString &message, const QString &workerId) const;
    // Reassigns through the todo controller alone (a host without the dispatch loop).
    Q_INVOKABLE bool reassignLocally(const QString &todoId, const QString &workerId);

    // Refreshes the local workers' status, then decides for `todoId`; answers {todoId, kind:
    // "selected" | "noneAvailable" | "ask", workerId, options: [{id, name, detail}], offlineNote}.
    // No answer when this object is gone meanwhile.
    Q_INVOKABLE QCoro::QmlTask chooseWorkerForQueue(const QString &todoId, const QString &preferredWorkerId);
    QVariantMap choiceToQml(const TobbinQueueWorkerChoice &choice) const;

signals:
    void todosChanged();
    void settingsChanged();
    void workerControllerChanged();
    void workersChanged();

private:
    static QCoro::Task<QVariant> runChoice(QPointer<TobbinTaskActionsViewModel> self, QString todoId,
                                           QString preferred);
    static const AppLocalizations &texts();

    QPointer<TodoController> m_todos;
    QPointer<SettingsController> m_settings;
    SettingsFollower m_settingsFollower;
    QPointer<TobbinWorkersController> m_workers;
    SettingsFollower m_workersFollower;
};
