#pragma once

#include "core/instant.h"
#include "domain/tobbin/tobbin_execution.h"
#include "domain/todo/todo.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class AppLocalizations;
class Clock;
class EditorSubtaskListModel;
class SettingsController;
class TobbinWorkersController;
class TobbinProcessStarter;
class TodoController;

// What the report shows: the runs of a todo grouped by agent session, each run as a conversation
// block. Fed once when the sheet opens; the sheet does not follow later changes of the todo.
class TobbinReportGroupListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TobbinExecutionReportViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Block {
        QString headerText;  // "Conversation · 3/9 08:05 · Completed"
        bool completed = false;
        QString body;  // markdown, shown through the plain-text markdown view
        bool initiallyExpanded = false;
    };
    struct Group {
        QString sessionId;  // trimmed; empty for runs without a session
        QString headerText;
        int runCount = 0;
        std::optional<QString> providerText;  // the agent the session ran with, for the worker choice
        QList<Block> blocks;
    };
    enum Role { SessionIdRole = Qt::UserRole + 1, HeaderTextRole, RunCountRole, CanOpenRole, OpeningRole, BlocksRole };

    explicit TobbinReportGroupListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_groups.size()); }
    const QList<Group> &groups() const { return m_groups; }
    void setGroups(QList<Group> groups);
    // The group whose session is being opened shows its button busy.
    void setOpeningSessionId(const QString &sessionId);

signals:
    void countChanged();

private:
    QList<Group> m_groups;
    QString m_opening;
};

// The execution report sheet: every agent run of one todo, grouped by session with the newest
// group first, the newest run of each group expanded; "Open Session" resumes a group's agent
// session in a console of the local worker that ran it; follow-up steps become subtasks of the
// todo through TodoController::appendSubtasks, the only change the sheet makes. Runs of long texts
// are read off the UI thread: the sheet opens at once and its groups fill in (`building` meanwhile).
//
// Open it with openForTodo, bind, and close the sheet on `closeRequested`. Messages about the
// sheet's own actions arrive as `sheetMessage`; the saved count, for the page beneath, as the
// argument of `closeRequested`.
class TobbinExecutionReportViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/settings_controller.h")
    Q_MOC_INCLUDE("application/state/todo_controller.h")
    Q_MOC_INCLUDE("application/state/tobbin_workers_controller.h")
    Q_MOC_INCLUDE("features/todos/editor/todo_editor_view_model.h")

    Q_PROPERTY(TodoController *todoController READ todoController WRITE setTodoController NOTIFY controllersChanged)
    Q_PROPERTY(SettingsController *settingsController READ settingsController WRITE setSettingsController NOTIFY
                   controllersChanged)
    // Continuing a session locally runs it on one of these workers.
    Q_PROPERTY(TobbinWorkersController *workersController READ workersController WRITE setWorkersController NOTIFY
                   controllersChanged)
    // "<supervisor> Execution Report", in the language in force.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(TobbinReportGroupListModel *groups READ groups CONSTANT)
    // The follow-up section shows only for a todo the controller may append to.
    Q_PROPERTY(bool canFollowUp READ canFollowUp NOTIFY openedChanged)
    Q_PROPERTY(EditorSubtaskListModel *followUps READ followUps CONSTANT)
    // The draft field's text, kept untrimmed.
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // The session being opened in a console; empty while none is.
    Q_PROPERTY(QString openingSessionId READ openingSessionId NOTIFY openingSessionIdChanged)
    // The groups of long runs are being read off the UI thread.
    Q_PROPERTY(bool building READ building NOTIFY buildingChanged)

public:
    struct Inputs {
        QString reportText;
        QList<TobbinExecutionRun> runs;
        std::optional<Instant> endTime;
        std::optional<Todo> todo;
        bool followUp = false;  // the opener handed over its todo controller
    };

    explicit TobbinExecutionReportViewModel(QObject *parent = nullptr);
    ~TobbinExecutionReportViewModel() override;

    TodoController *todoController() const { return m_todos; }
    void setTodoController(TodoController *controller);
    SettingsController *settingsController() const { return m_settings; }
    void setSettingsController(SettingsController *controller);
    TobbinWorkersController *workersController() const;
    void setWorkersController(TobbinWorkersController *controller);
    void setClock(std::shared_ptr<Clock> clock);
    // What opens consoles; the desktop's own unless a test puts a recording one in place.
    void setProcessStarter(std::shared_ptr<TobbinProcessStarter> starter);

    // ---- the rules, pure -----------------------------------------------------------------------------
    // The sheet's inputs read from a todo: the report's full text (else the summary), the runs, and
    // the end time (else the start time).
    static Inputs inputsForTodo(const Todo &todo);
    // The groups in display order; a synthetic run of the report text when the todo has no runs.
    static QList<TobbinReportGroupListModel::Group> groupsForDisplay(const Inputs &inputs,
                                                                     const AppLocalizations &texts, const Instant &now);
    // Whether the runs' texts are short enough to be read on the UI thread within a frame.
    static bool buildsInPlace(const Inputs &inputs);
    // "M/D HH:mm" this year, "M/D/YYYY HH:mm" otherwise; Chinese "M月D日 HH:mm", "YYYY年M月D日 HH:mm".
    static QString formatRunTime(const Instant &time, const Instant &now, bool chinese);
    // "Agent session " + the id cut to 12 characters and "…"; "Independent session" without one.
    static QString sessionHeader(const QString &sessionId, const AppLocalizations &texts);
    // The trimmed row titles without empty ones, then the trimmed draft when it is not empty.
    QStringList entryTitles() const;

    // ---- opening ----------------------------------------------------------------------------------------
    // The todo's report, with follow-up steps when `followUp`. False for an unknown todo.
    Q_INVOKABLE bool openForTodo(const QString &todoId, bool followUp = true);
    void open(Inputs inputs);

    QString title() const;
    TobbinReportGroupListModel *groups() const { return m_groups; }
    bool canFollowUp() const;
    EditorSubtaskListModel *followUps() const { return m_rows; }
    const QString &draft() const { return m_draft; }
    void setDraft(const QString &text);
    bool saving() const { return m_saving; }
    const QString &openingSessionId() const { return m_openingSessionId; }
    bool building() const { return m_building; }

    // ---- follow-up steps ------------------------------------------------------------------------------
    // The draft field's done action: a non-blank draft becomes a row; the draft field keeps focus.
    Q_INVOKABLE void submitDraft();
    // "+": the trimmed draft becomes a row even when empty, and the new row takes the focus.
    Q_INVOKABLE void addRowFromDraft();
    Q_INVOKABLE void removeRow(int index);
    // A row's done action: back to the draft field when the row holds text.
    Q_INVOKABLE void submitRow(int index);
    // "Save Todo".
    Q_INVOKABLE void save();

    // ---- console ------------------------------------------------------------------------------------------
    // "Open Session" of the group at `index`. Completes when the console launcher has exited.
    Q_INVOKABLE void openSession(int index);
    QCoro::Task<> openSessionAt(int index);

signals:
    void controllersChanged();
    void titleChanged();
    void openedChanged();
    void draftChanged();
    void savingChanged();
    void openingSessionIdChanged();
    void buildingChanged();
    // For the sheet's own snack bar.
    void sheetMessage(const QString &text);
    // The sheet closes; `pageMessage` (may be empty) goes to the page beneath.
    void closeRequested(const QString &pageMessage);
    // After the next frame the draft field takes the focus.
    void draftFocusRequested();

private:
    const AppLocalizations &texts() const;
    void appendRow(const QString &title, bool focusRow);
    void setOpeningSessionId(const QString &id);
    // The groups of the inputs in force; a report opened anew drops the old ones at once, a new
    // language keeps them until the new ones are ready.
    void rebuildGroups(bool keepShown);
    QCoro::Task<> buildGroupsAway(quint64 build);
    void setBuilding(bool value);

    QPointer<TodoController> m_todos;
    QPointer<SettingsController> m_settings;
    QPointer<TobbinWorkersController> m_workers;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<TobbinProcessStarter> m_starter;
    TobbinReportGroupListModel *m_groups;
    EditorSubtaskListModel *m_rows;
    Inputs m_inputs;
    QString m_draft;
    bool m_saving = false;
    QString m_openingSessionId;
    quint64 m_build = 0;  // bumped by each rebuild: a slower, older one is dropped
    bool m_building = false;
};
