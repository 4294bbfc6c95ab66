#pragma once

#include "domain/todo/todo.h"
#include "domain/tobbin/tobbin_worker.h"
#include "features/todos/supervisor/tobbin_task_actions_view_model.h"
#include "features/todos/editor/todo_editor_view_model.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class AppLocalizations;

// The queue split button's actions, in the order the split button knows them.
class TobbinQueueAction : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Enum holder")

public:
    enum Kind {
        ScheduleOnly,
        Queue,
        ConfirmQueue,
        Accept,
        Requeue,
        RequeuePaused,
        StopQueue,
        RunNow,
        Interrupt,
        Steer,
        Resume
    };
    Q_ENUM(Kind)

    // What decides the primary action: the hand-over switch, the todo as stored now (none for a
    // new todo) and whether the todo the sheet was opened with was a supervisor task.
    struct State {
        bool handOver = false;
        std::optional<Todo> live;
        bool openedAsTobbinTask = false;
    };
    static Kind primaryKind(const State &state);
    static Kind alternativeKind(Kind primary);
    static QString label(const AppLocalizations &texts, Kind kind, const QString &supervisorName);
    static QString icon(Kind kind);
    // "tobbin-queue-button" for the primary; an alternative's key names its kind.
    static QString alternativeKey(Kind kind);
};

// The hand-off section's worker chips: the available workers, then the assigned worker when it is
// not among them.
class HandOffWorkerChipModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TodoHandOffViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Chip {
        QString id;
        QString name;
        bool online = false;
        bool selected = false;
        QString toolTip;
        friend bool operator==(const Chip &, const Chip &) = default;
    };
    enum Role { WorkerIdRole = Qt::UserRole + 1, NameRole, OnlineRole, SelectedRole, ToolTipRole };
    explicit HandOffWorkerChipModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_chips.size()); }
    const QList<Chip> &chips() const { return m_chips; }
    void setChips(QList<Chip> chips);

signals:
    void countChanged();

private:
    QList<Chip> m_chips;
};

// The todo editor's hand-off to the supervisor: the hand-over switch with its one-time dispatch
// guide, the worker chips (or the read-only worker line once work started), the brief card with
// its review actions, and the queue split button with every action behind it. It plugs into the
// editor's save: the worker a save binds the todo to, and the queue step after a save that queues.
//
// Stop, interrupt and steer belong to the supervisor's task actions of the list pages: this object
// only asks for them (stopRequested, interruptRequested, steerRequested) with the todo's id. The
// worker choice dialog and the root's queue call are asked for the same way when no dispatcher is
// set (workerChoiceRequested, queueRequested), and answered through answerWorkerChoice and
// answerQueue.
class TodoHandOffViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(TodoEditorViewModel *editor READ editor WRITE setEditor NOTIFY editorChanged)
    // Set by the sheet while it is shown: answers that arrive after it closed change nothing.
    Q_PROPERTY(bool sheetOpen READ sheetOpen WRITE setSheetOpen NOTIFY sheetOpenChanged)
    Q_PROPERTY(HandOffWorkerChipModel *workerChips READ workerChips CONSTANT)

    // Worker choice and the read-only worker line.
    Q_PROPERTY(bool showsWorkerPicker READ showsWorkerPicker NOTIFY stateChanged)
    Q_PROPERTY(bool showsWorkerInfo READ showsWorkerInfo NOTIFY stateChanged)
    Q_PROPERTY(QString pickerEmptyText READ pickerEmptyText NOTIFY stateChanged)
    Q_PROPERTY(bool showsUnavailableNote READ showsUnavailableNote NOTIFY stateChanged)
    Q_PROPERTY(QString assignedWorkerLabel READ assignedWorkerLabel NOTIFY stateChanged)
    // "missing" (gone or disabled), "online" or "offline".
    Q_PROPERTY(QString assignedWorkerState READ assignedWorkerState NOTIFY stateChanged)

    // Brief card.
    Q_PROPERTY(bool showsBrief READ showsBrief NOTIFY stateChanged)
    Q_PROPERTY(QString briefTitle READ briefTitle NOTIFY stateChanged)
    Q_PROPERTY(QString briefText READ briefText NOTIFY stateChanged)
    Q_PROPERTY(bool canViewFullReport READ canViewFullReport NOTIFY stateChanged)
    Q_PROPERTY(bool showsReviewActions READ showsReviewActions NOTIFY stateChanged)

    // Split button.
    Q_PROPERTY(int primaryKind READ primaryKindValue NOTIFY stateChanged)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY stateChanged)
    Q_PROPERTY(QString primaryIcon READ primaryIcon NOTIFY stateChanged)
    Q_PROPERTY(int alternativeKind READ alternativeKindValue NOTIFY stateChanged)
    Q_PROPERTY(QString alternativeLabel READ alternativeLabel NOTIFY stateChanged)
    Q_PROPERTY(QString alternativeIcon READ alternativeIcon NOTIFY stateChanged)
    Q_PROPERTY(QString alternativeKey READ alternativeKey NOTIFY stateChanged)
    // Save, the primary, the arrow and the alternative: a valid title and no save running.
    Q_PROPERTY(bool actionsEnabled READ actionsEnabled NOTIFY stateChanged)
    // The id the task actions act on: the live todo, else the opened one; empty for a new todo.
    Q_PROPERTY(QString actionTodoId READ actionTodoId NOTIFY stateChanged)

public:
    // The root's queue call: the dispatch loop's answer, a message or a sentinel. Throws on failure.
    using Dispatcher = std::function<QCoro::Task<QString>(QString todoId, QString workerId)>;
    // The worker choice dialog: the chosen worker's id, none when dismissed.
    using WorkerAsk = std::function<QCoro::Task<std::optional<QString>>(TobbinQueueWorkerChoice)>;

    explicit TodoHandOffViewModel(QObject *parent = nullptr);
    ~TodoHandOffViewModel() override;

    TodoEditorViewModel *editor() const { return m_editor; }
    void setEditor(TodoEditorViewModel *editor);
    bool sheetOpen() const { return m_sheetOpen; }
    void setSheetOpen(bool open);
    void setDispatcher(Dispatcher dispatcher) { m_dispatcher = std::move(dispatcher); }
    void setWorkerAsk(WorkerAsk ask) { m_workerAsk = std::move(ask); }
    HandOffWorkerChipModel *workerChips() { return &m_chips; }

    // ---- values read from the live todo ----------------------------------------------------------
    std::optional<Todo> liveTodo() const;
    QString assignedWorkerId() const;
    bool canPickWorker() const;
    // The picked worker, else the first available one.
    QString effectiveWorkerId() const;
    QString pickedWorkerId() const { return m_pickedWorkerId; }
    // The worker a save binds the todo to (see the editor's PickedWorkerSource).
    std::optional<TodoEditorViewModel::PickedWorker> workerToBind(const Todo &saved, bool startingFocus) const;

    bool showsWorkerPicker() const;
    bool showsWorkerInfo() const;
    QString pickerEmptyText() const;
    bool showsUnavailableNote() const;
    QString assignedWorkerLabel() const;
    QString assignedWorkerState() const;

    bool showsBrief() const { return !briefText().isEmpty(); }
    QString briefTitle() const;
    QString briefText() const;
    // The report text the full report shows; empty when the todo has none.
    QString reportText() const;
    bool canViewFullReport() const { return !reportText().isEmpty(); }
    bool showsReviewActions() const;

    TobbinQueueAction::Kind primaryKind() const;
    TobbinQueueAction::Kind alternativeKind() const { return TobbinQueueAction::alternativeKind(primaryKind()); }
    int primaryKindValue() const { return primaryKind(); }
    int alternativeKindValue() const { return alternativeKind(); }
    QString primaryLabel() const;
    QString primaryIcon() const { return TobbinQueueAction::icon(primaryKind()); }
    QString alternativeLabel() const;
    QString alternativeIcon() const { return TobbinQueueAction::icon(alternativeKind()); }
    QString alternativeKey() const { return TobbinQueueAction::alternativeKey(alternativeKind()); }
    bool actionsEnabled() const;
    QString actionTodoId() const;

    // ---- user actions ----------------------------------------------------------------------------
    // The switch: on also refreshes the workers' status and may show the dispatch guide.
    Q_INVOKABLE void setHandOver(bool on);
    Q_INVOKABLE void pickWorker(const QString &workerId);
    // Runs a split-button action (a TobbinQueueAction::Kind).
    Q_INVOKABLE void runAction(int kind);
    // The confirmed re-dispatch.
    Q_INVOKABLE void redispatch();
    // The brief card's "Keep working": a trimmed, non-blank note becomes a subtask, then the todo is queued.
    Q_INVOKABLE void keepWorking(const QString &note);
    Q_INVOKABLE QString keepWorkingTitle() const;
    Q_INVOKABLE QString keepWorkingExplanation() const;
    // The dispatch guide's texts: title, four pairs of step title and detail, the button.
    Q_INVOKABLE QStringList dispatchGuideTexts() const;

    // Answers to the requests below (the sheet's dialogs and the root's queue call).
    Q_INVOKABLE void answerWorkerChoice(const QVariant &workerId);
    Q_INVOKABLE void answerQueue(int requestId, const QString &result, const QString &error);

    // The queue step the editor's save runs with `startingFocus`.
    QCoro::Task<std::optional<QString>> queueStep(Todo todo);

signals:
    void editorChanged();
    void sheetOpenChanged();
    void stateChanged();
    // Shown once per installation when the switch first goes on; the answered flag is stored first.
    void dispatchGuideRequested();
    // The "This counts as a new dispatch" confirmation; confirming calls redispatch().
    void redispatchConfirmRequested();
    // The task actions of the list pages, for the todo with this id.
    void stopRequested(const QString &todoId);
    void interruptRequested(const QString &todoId);
    void steerRequested(const QString &todoId);
    // Two or more workers are online: the "Select Worker" dialog, answered with answerWorkerChoice.
    void workerChoiceRequested(const QVariantList &options, const QString &offlineNote);
    // The root's queue call, answered with answerQueue(requestId, result, error).
    void queueRequested(int requestId, const QString &todoId, const QString &workerId);
    // For the sheet's own snack bar.
    void sheetMessage(const QString &text);
    // What the answer calls pass on to the waiting queue step.
    void workerChoiceAnswered();
    void queueAnswered();

private:
    QCoro::Task<std::optional<QString>> askWorker(TobbinQueueWorkerChoice choice);
    QCoro::Task<QString> callDispatch(QString todoId, QString workerId);
    void acceptResult();
    void resume(bool inSession);
    void runNow();
    SettingsController *settings() const;
    TobbinWorkersController *workers() const;
    TodoController *todos() const;
    QString supervisorName() const;
    std::optional<TobbinWorker> assignedWorker() const;
    void refreshChips();
    void changed();

    QPointer<TodoEditorViewModel> m_editor;
    QPointer<SettingsController> m_watchedSettings;
    QPointer<TobbinWorkersController> m_watchedWorkers;
    bool m_sheetOpen = false;
    QString m_pickedWorkerId;
    bool m_userPicked = false;
    Dispatcher m_dispatcher;
    WorkerAsk m_workerAsk;
    int m_nextRequestId = 1;
    struct QueueAnswer {
        QString result;
        QString error;
    };
    QHash<int, QueueAnswer> m_queueAnswers;
    std::optional<std::optional<QString>> m_choiceAnswer;  // set once the dialog answered
    HandOffWorkerChipModel m_chips;
    TobbinTaskActionsViewModel m_taskActions;
};
