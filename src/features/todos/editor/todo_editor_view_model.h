#pragma once

#include "core/instant.h"
#include "domain/todo/todo.h"
#include "domain/todo/todo_category.h"
#include "features/todos/editor/todo_editor_rules.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class EditableSubtask;
class ListsController;
class SettingsController;
class TobbinWorkersController;
class TodoController;
struct TodoDraft;
struct TodoEdit;

// The editor's subtask rows, in the order they are saved.
class EditorSubtaskListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TodoEditorViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RowRole = Qt::UserRole + 1, SubtaskIdRole, IsFirstRole, IsLastRole };
    explicit EditorSubtaskListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_rows.size()); }
    const QList<EditableSubtask *> &rows() const { return m_rows; }
    int indexOf(const QString &id) const;
    EditableSubtask *at(int i) const { return m_rows.value(i); }
    // Takes ownership; disposes and deletes rows it drops.
    void append(EditableSubtask *row);
    void move(int from, int to);
    void remove(int i);
    void clear();

signals:
    void countChanged();

private:
    void edgesChanged();
    QList<EditableSubtask *> m_rows;
};

// A small list of choices: the colour swatches and the list selector's entries.
class EditorOptionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TodoEditorViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    struct Option {
        QString key;
        QString label;
        std::optional<QColor> color;
        bool selected = false;
        bool locked = false;  // a private list
    };
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, ColorRole, HasColorRole, SelectedRole, LockedRole };
    explicit EditorOptionListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(m_options.size()); }
    const QList<Option> &options() const { return m_options; }
    // Rows keep their place when only the selection or a colour moved.
    void setOptions(QList<Option> options);

signals:
    void countChanged();

private:
    QList<Option> m_options;
};

// The state and rules of the todo editor sheet: one todo's title, subtasks, list, hand-over
// flag, importance colour, planned date, reminder and note while the user edits them. Nothing is
// written before Save except a subtask's check mark on an edited todo, turning a subtask into a
// todo, and Archive.
//
// Open it once with one of the openers, then bind. The sheet closes on `closeRequested`.
class TodoEditorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/lists_controller.h")
    Q_MOC_INCLUDE("application/state/tobbin_workers_controller.h")

    Q_PROPERTY(TodoController *todoController READ todoController WRITE setTodoController NOTIFY controllersChanged)
    Q_PROPERTY(SettingsController *settingsController READ settingsController WRITE setSettingsController NOTIFY
                   controllersChanged)
    Q_PROPERTY(ListsController *listsController READ listsController WRITE setListsController NOTIFY controllersChanged)
    Q_PROPERTY(TobbinWorkersController *workersController READ workersController WRITE setWorkersController NOTIFY
                   controllersChanged)

    Q_PROPERTY(bool opened READ opened NOTIFY openedChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY openedChanged)
    Q_PROPERTY(QString editedTodoId READ editedTodoId NOTIFY openedChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY openedChanged)
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY storedTodoChanged)
    Q_PROPERTY(bool canPaste READ canPaste NOTIFY openedChanged)
    Q_PROPERTY(bool canArchive READ canArchive NOTIFY storedTodoChanged)

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool titleValid READ titleValid NOTIFY titleChanged)
    // Why Save is greyed while the title is over its limit (a pasted one: typing stops at the
    // limit); empty otherwise.
    Q_PROPERTY(QString titleLimitText READ titleLimitText NOTIFY titleChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY noteChanged)

    Q_PROPERTY(EditorSubtaskListModel *subtasks READ subtasks CONSTANT)
    Q_PROPERTY(QString subtaskDraft READ subtaskDraft WRITE setSubtaskDraft NOTIFY subtaskDraftChanged)
    Q_PROPERTY(QString subtaskCountText READ subtaskCountText NOTIFY subtaskCountChanged)

    Q_PROPERTY(bool showCategorySelector READ showCategorySelector NOTIFY openedChanged)
    Q_PROPERTY(EditorOptionListModel *categoryOptions READ categoryOptions CONSTANT)
    Q_PROPERTY(int categoryIndex READ categoryIndex NOTIFY categoryChanged)
    Q_PROPERTY(QString categoryId READ categoryId NOTIFY categoryChanged)

    Q_PROPERTY(bool showTobbinHandoff READ showTobbinHandoff NOTIFY openedChanged)
    Q_PROPERTY(bool isTobbinTask READ isTobbinTask WRITE setTobbinTask NOTIFY tobbinTaskChanged)
    Q_PROPERTY(QString handOffTitle READ handOffTitle NOTIFY openedChanged)

    Q_PROPERTY(QString updatedAtText READ updatedAtText NOTIFY storedTodoChanged)

    Q_PROPERTY(bool moreExpanded READ moreExpanded WRITE setMoreExpanded NOTIFY moreExpandedChanged)
    Q_PROPERTY(QString moreSummary READ moreSummary NOTIFY moreSummaryChanged)
    Q_PROPERTY(QColor cardColor READ cardColor NOTIFY colorChanged)
    Q_PROPERTY(EditorOptionListModel *colorSwatches READ colorSwatches CONSTANT)
    Q_PROPERTY(QString backgroundColorId READ backgroundColorId WRITE setBackgroundColorId NOTIFY colorChanged)

    // 0 none, 1 today, 2 tomorrow, 3 next Monday, 4 specific.
    Q_PROPERTY(int plannedChoice READ plannedChoiceIndex NOTIFY plannedChanged)
    Q_PROPERTY(bool hasPlannedDate READ hasPlannedDate NOTIFY plannedChanged)
    Q_PROPERTY(QString plannedText READ plannedText NOTIFY plannedChanged)
    // The date picker's bounds and start, as year * 10000 + month * 100 + day.
    Q_PROPERTY(int pickerFirstDay READ pickerFirstDay NOTIFY plannedChanged)
    Q_PROPERTY(int pickerLastDay READ pickerLastDay NOTIFY plannedChanged)
    Q_PROPERTY(int pickerInitialDay READ pickerInitialDay NOTIFY plannedChanged)

    // 0 none, 1 in 15 minutes, 2 in 30 minutes, 3 in an hour, 4 specific.
    Q_PROPERTY(int reminderChoice READ reminderChoiceIndex NOTIFY reminderChanged)
    Q_PROPERTY(bool hasReminder READ hasReminder NOTIFY reminderChanged)
    Q_PROPERTY(QString reminderText READ reminderText NOTIFY reminderChanged)
    // The time wheel's value and its earliest allowed time (local).
    Q_PROPERTY(QDateTime wheelValue READ wheelValue NOTIFY reminderChanged)
    Q_PROPERTY(QDateTime wheelMinimum READ wheelMinimum NOTIFY reminderChanged)

    // The form differs from what it was opened with (a tap beside the sheet then keeps it open).
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY unsavedChangesChanged)

    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    // The worker picked in the hand-off section (supplied by the hand-off's worker choice).
    struct PickedWorker {
        QString id;
        QString name;
        QString agentProvider;
        QString deviceId;
    };
    // What a save with `startingFocus` hands the todo to: the worker choice and the root's queue
    // call. None: the choice was cancelled. Throws on failure.
    using QueueStep = std::function<QCoro::Task<std::optional<QString>>(Todo)>;
    // The worker a save binds the todo to (none: leave its target alone); `startingFocus` when the
    // save goes on to queue it.
    using PickedWorkerSource = std::function<std::optional<PickedWorker>(const Todo &, bool startingFocus)>;
    // Replaces pending list ids with real ones; none when a list cannot be created.
    using PendingCategoryResolver = std::function<std::optional<QStringList>(const QStringList &)>;
    using PermissionRequest = std::function<QCoro::Task<bool>()>;

    struct SaveOutcome {
        Todo todo;
        std::optional<QString> queueResult;
        QString pageMessage;  // for the page under the closed sheet; empty for none
        QString pageAction;   // the message's action: "workerSettings", "tobbinList", "signIn" or empty
    };

    explicit TodoEditorViewModel(QObject *parent = nullptr);
    ~TodoEditorViewModel() override;

    TodoController *todoController() const { return m_todos; }
    void setTodoController(TodoController *controller);
    SettingsController *settingsController() const { return m_settings; }
    void setSettingsController(SettingsController *controller);
    ListsController *listsController() const;
    void setListsController(ListsController *controller);
    TobbinWorkersController *workersController() const;
    void setWorkersController(TobbinWorkersController *controller);
    void setClock(std::shared_ptr<Clock> clock);
    void setQueueStep(QueueStep step) { m_queueStep = std::move(step); }
    void setPickedWorkerSource(PickedWorkerSource source) { m_pickedWorker = std::move(source); }
    void setPermissionRequest(PermissionRequest request) { m_permissionRequest = std::move(request); }

    // ---- openers -----------------------------------------------------------------------------------
    struct OpenOptions {
        std::optional<Todo> todo;
        QList<TodoCategory> categories;
        QString initialCategoryId;
        std::optional<QString> groupId;
        bool initialIsTobbinTask = false;
        std::optional<QString> initialTitle;
        QList<TodoSubtask> initialSubtasks;
        std::optional<QString> headerTitle;
        bool showCategorySelector = true;
        std::optional<Instant> initialPlannedDate;
    };
    void open(const OpenOptions &options);
    // The home page's lists: the user's lists, else the one built-in work list.
    QList<TodoCategory> homeCategories() const;
    // A new todo in the user's lists (`categoryId` blank: the first one).
    Q_INVOKABLE void openNew(const QString &categoryId = {}, const QString &groupId = {}, bool tobbinTask = false,
                             bool showCategorySelector = true);
    // An existing todo; false when the controller does not know it or it is deleted.
    Q_INVOKABLE bool openEdit(const QString &todoId, bool showCategorySelector = true);
    // A new todo planned for a calendar day (the calendar's add action).
    void openForDay(const QDate &day);
    Q_INVOKABLE void openForDay(int year, int month, int day) { openForDay(QDate(year, month, day)); }
    // A user template: the first list selected. False when the user has no list.
    Q_INVOKABLE bool openFromTemplate(const QString &title, const QStringList &subtaskTitles);
    // A library item: its tags matched to the user's lists by name, missing ones proposed and created
    // on save. False when no list results.
    Q_INVOKABLE bool openFromLibrary(const QString &title, const QStringList &subtaskTitles,
                                     const QStringList &tagNames, const QString &iconId);

    // ---- form --------------------------------------------------------------------------------------
    bool opened() const { return m_opened; }
    bool isEditing() const { return m_todo.has_value(); }
    // The todo the sheet was opened with; none for a new todo.
    const std::optional<Todo> &openedTodo() const { return m_todo; }
    bool initialIsTobbinTask() const { return m_initialIsTobbinTask; }
    QString editedTodoId() const { return m_todo ? m_todo->id : QString(); }
    QString heading() const;
    bool canCopy() const;
    bool canPaste() const { return !isEditing(); }
    bool canArchive() const;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // 1 to 100 units after trimming; a stored title over the limit stays valid while unchanged.
    bool titleValid() const;
    QString titleLimitText() const;
    bool canSave() const { return titleValid() && !m_saving; }
    QString note() const { return m_note; }
    void setNote(const QString &note);
    // A typed or pasted change of the title or note field: how many units before the cursor the
    // field must drop to stay within its limit (a stored longer text may not grow). A cut shows
    // the limit on the sheet.
    Q_INVOKABLE int titleOverflow(const QString &edited, int cursor);
    Q_INVOKABLE int noteOverflow(const QString &edited, int cursor);
    // The same for a step's field (a row or the draft), from its text before the edit.
    Q_INVOKABLE int stepOverflow(const QString &before, const QString &edited, int cursor);

    EditorSubtaskListModel *subtasks() { return &m_subtasks; }
    QString subtaskDraft() const { return m_draft; }
    void setSubtaskDraft(const QString &text);
    QString subtaskCountText() const;
    // The entries of a row's menu: "moveUp", "moveDown", "promote", "delete" as they apply.
    Q_INVOKABLE QStringList subtaskMenuActions(int index) const;
    // Enter in the draft field: a non-blank draft becomes a row and the focus returns to the draft.
    // The plus button (`allowEmpty`, `focusNewRow`): also an empty row, and the focus goes to it.
    Q_INVOKABLE void addSubtaskFromDraft(bool allowEmpty = false, bool focusNewRow = false);
    Q_INVOKABLE void moveSubtask(int index, int delta);
    Q_INVOKABLE void removeSubtask(int index);
    Q_INVOKABLE void toggleSubtask(int index);
    Q_INVOKABLE void promoteSubtask(int index);
    Q_INVOKABLE void runSubtaskAction(int index, const QString &action);
    // A new, open row at the end (the hand-off's "Keep working" note).
    void appendSubtaskRow(const QString &title);
    // Rows for the subtasks the stored todo gained meanwhile (the execution report's follow-ups).
    Q_INVOKABLE void reloadSubtasksFromController();
    // What a save writes: the rows, then a non-blank draft.
    QList<TodoSubtask> subtasksPayload() const;

    bool showCategorySelector() const;
    EditorOptionListModel *categoryOptions() { return &m_categoryOptions; }
    int categoryIndex() const;
    QString categoryId() const { return m_categoryId; }
    Q_INVOKABLE void chooseCategory(int index);

    // A worker is configured, the opened todo is a supervisor task, or the sheet was opened to hand over.
    bool showTobbinHandoff() const;
    bool isTobbinTask() const { return m_isTobbinTask; }
    void setTobbinTask(bool on);
    QString handOffTitle() const;

    QString updatedAtText() const;

    bool moreExpanded() const { return m_moreExpanded; }
    void setMoreExpanded(bool open);
    QString moreSummary() const;
    QColor cardColor() const;
    EditorOptionListModel *colorSwatches() { return &m_swatches; }
    QString backgroundColorId() const { return m_backgroundColorId; }
    void setBackgroundColorId(const QString &id);

    int plannedChoiceIndex() const { return static_cast<int>(m_plannedChoice); }
    todo_editor::PlannedChoice plannedChoice() const { return m_plannedChoice; }
    bool hasPlannedDate() const { return m_plannedDate.has_value(); }
    std::optional<Instant> plannedDate() const { return m_plannedDate; }
    QString plannedText() const;
    QDate pickerFirstDate() const;
    QDate pickerLastDate() const;
    QDate pickerInitialDate() const;
    int pickerFirstDay() const { return dayKey(pickerFirstDate()); }
    int pickerLastDay() const { return dayKey(pickerLastDate()); }
    int pickerInitialDay() const { return dayKey(pickerInitialDate()); }
    static int dayKey(const QDate &day) { return day.year() * 10000 + day.month() * 100 + day.day(); }
    // The drop-down's entries 1..3 (today, tomorrow, next Monday); 4 asks the sheet for the picker.
    Q_INVOKABLE void choosePlanned(int choice);
    void pickPlannedDate(const QDate &day);
    Q_INVOKABLE void pickPlannedDay(int year, int month, int day) { pickPlannedDate(QDate(year, month, day)); }
    Q_INVOKABLE void clearPlannedDate();

    int reminderChoiceIndex() const { return static_cast<int>(m_reminderChoice); }
    todo_editor::ReminderChoice reminderChoice() const { return m_reminderChoice; }
    bool hasReminder() const { return m_reminderAt.has_value(); }
    std::optional<Instant> reminderAt() const { return m_reminderAt; }
    QString reminderText() const;
    QDateTime wheelValue() const;
    QDateTime wheelMinimum() const;
    Q_INVOKABLE void chooseReminder(int choice);
    Q_INVOKABLE void setWheelTime(const QDateTime &time);
    Q_INVOKABLE void clearReminder();
    // Asks the registered reminder service for permission; a failure counts as not allowed.
    QCoro::Task<bool> ensureReminderPermission();

    QString errorText() const { return m_errorText; }
    bool saving() const { return m_saving; }
    bool hasUnsavedChanges() const;

    // ---- header actions ----------------------------------------------------------------------------
    QString clipboardText() const;
    Q_INVOKABLE void copyToClipboard();
    Q_INVOKABLE void pasteFromClipboard();
    // Text instead of the system clipboard (the paste of a given text).
    void pasteText(const QString &text);
    Q_INVOKABLE void archive();

    // ---- save --------------------------------------------------------------------------------------
    // The Save button. Emits closeRequested(todo id, page message) on success.
    Q_INVOKABLE void save();
    // The hand-off's save for later dispatch and its queue actions use the flags.
    Q_INVOKABLE void saveWith(bool scheduleOnly, bool startingFocus);
    QCoro::Task<std::optional<SaveOutcome>> saveAsync(bool scheduleOnly = false, bool startingFocus = false);
    // Closes the sheet with the todo as its result (the hand-off's accept).
    void closeWith(const QString &todoId, const QString &pageMessage);

signals:
    void controllersChanged();
    // One per part of the form; a property that reads several parts follows each of them.
    void openedChanged();      // the opener's choices, the todo opened, the settings read with them
    void storedTodoChanged();  // the controller's copy of the edited todo
    void titleChanged();
    void canSaveChanged();
    void noteChanged();
    void subtaskDraftChanged();
    void subtaskCountChanged();
    void categoryChanged();
    void tobbinTaskChanged();
    void moreExpandedChanged();
    void moreSummaryChanged();
    void colorChanged();
    void plannedChanged();
    void reminderChanged();
    void errorTextChanged();
    void savingChanged();
    void unsavedChangesChanged();
    // An opener filled the form afresh.
    void formOpened();
    // For the sheet's own snack-bar host.
    void sheetMessage(const QString &text);
    // The sheet closes: with the saved todo's id, or an empty id (archive); `pageMessage` goes on
    // the page beneath when not empty, with `pageAction` ("workerSettings", "tobbinList", "signIn")
    // when set.
    void closeRequested(const QString &todoId, const QString &pageMessage, const QString &pageAction);
    // The date picker should open (the planned-date drop-down's "Specific date").
    void datePickerRequested();
    // Keyboard focus, once the view has laid the change out.
    void draftFocusRequested();

private:
    struct ResolvedCategories {
        QString categoryId;
        QStringList categoryIds;
    };
    std::optional<ResolvedCategories> resolvedCategories() const;
    // A new todo with the form's list, flags, colour and dates (no note, steps or group).
    TodoDraft formDraft(const ResolvedCategories &lists, const QString &title) const;
    TodoEdit formEdit(const ResolvedCategories &lists) const;
    Instant now() const;
    QString text(const char *key, const QHash<QString, QString> &args = {}) const;
    QString errorKeyText(const QString &fallbackKey) const;
    bool isDarkSurface() const;
    QColor baseColor() const;
    std::optional<TodoCategory> categoryById(const QString &id) const;
    void refreshOptions();
    enum Part : unsigned {
        SessionPart = 1u << 0,
        StoredPart = 1u << 1,
        TitlePart = 1u << 2,
        NotePart = 1u << 3,
        SubtasksPart = 1u << 4,
        DraftPart = 1u << 5,
        CategoryPart = 1u << 6,
        TobbinPart = 1u << 7,
        MorePart = 1u << 8,
        ColorPart = 1u << 9,
        PlannedPart = 1u << 10,
        ReminderPart = 1u << 11,
        ErrorPart = 1u << 12,
        SavingPart = 1u << 13,
        AllParts = (1u << 14) - 1,
    };
    // Emits the signals of the properties that read any of `parts`.
    void notify(unsigned parts);
    // The edited todo's stored copy changed (or went).
    void followStoredTodo(const QString &id);
    void resetState();
    QString freshSubtaskId() const;
    EditableSubtask *newRow(const QString &id, const QString &title, bool completed);
    QCoro::Task<> runSave(bool scheduleOnly, bool startingFocus);
    QCoro::Task<> askReminderPermission();
    QCoro::Task<> runArchive();

    // What the user can change, to tell an untouched form from an edited one.
    struct FormValues {
        QString title, note, draft, backgroundColorId;
        QStringList categoryIds;
        bool isTobbinTask = false;
        std::optional<Instant> plannedDate, reminderAt;
        QList<TodoSubtask> subtasks;
        friend bool operator==(const FormValues &, const FormValues &) = default;
    };
    FormValues formValues() const;
    FormValues m_openedValues;

    QPointer<TodoController> m_todos;
    QPointer<SettingsController> m_settings;
    QPointer<ListsController> m_listStore;
    QPointer<TobbinWorkersController> m_workers;
    std::shared_ptr<Clock> m_clock;
    QueueStep m_queueStep;
    PickedWorkerSource m_pickedWorker;
    PendingCategoryResolver m_resolver;
    PermissionRequest m_permissionRequest;

    bool m_opened = false;
    std::optional<Todo> m_todo;
    std::optional<Todo> m_created;  // a new todo once created: later attempts update it
    QList<TodoCategory> m_categories;
    std::optional<QString> m_groupId;
    std::optional<QString> m_headerTitle;
    bool m_showCategorySelector = true;

    QString m_title;
    QString m_note;
    QString m_categoryId;
    QStringList m_categoryIds;
    bool m_categoryChosen = false;  // the user changed the list (or paste did)
    TodoPriority m_priority = TodoPriority::medium;
    bool m_isTobbinTask = false;
    bool m_initialIsTobbinTask = false;
    QString m_backgroundColorId = QStringLiteral("none");
    std::optional<Instant> m_plannedDate;
    todo_editor::PlannedChoice m_plannedChoice = todo_editor::PlannedChoice::none;
    std::optional<Instant> m_reminderAt;
    todo_editor::ReminderChoice m_reminderChoice = todo_editor::ReminderChoice::none;
    bool m_moreExpanded = false;
    QString m_errorText;
    bool m_saving = false;
    bool m_archiving = false;
    QString m_draft;

    EditorSubtaskListModel m_subtasks;
    EditorOptionListModel m_categoryOptions;
    EditorOptionListModel m_swatches;
};
