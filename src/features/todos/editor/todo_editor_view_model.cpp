#include "features/todos/editor/todo_editor_view_model.h"

#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_error.h"
#include "core/app_theme.h"
#include "core/clock.h"
#include "core/log_categories.h"
#include "core/todo_colors.h"
#include "core/todo_list_icons.h"
#include "core/utf16_text.h"
#include "domain/todo/todo_clipboard_text.h"
#include "features/todos/editor/editable_subtask.h"
#include "features/todos/supervisor/tobbin_queue_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "l10n/localized_app_error.h"
#include "platform/notifications/todo_reminder_service.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

using namespace todo_editor;

namespace {

using l10n::texts;

// With no service registered the answer is true, so the user gets no message about a missing
// permission.
QCoro::Task<bool> askRegisteredReminderService() {
    TodoReminderService *service = TodoReminderService::current();
    if (!service) co_return true;
    const bool allowed = co_await service->ensurePermissions();
    co_return allowed;
}

// Reads the day as a local calendar day, the counterpart of toQDate(). Mixing local time with UTC
// between the two could shift a picked date by one day.
Instant fromQDate(const QDate &day) { return Instant::fromLocalFields(day.year(), day.month(), day.day()); }

QDate toQDate(const Instant &value) {
    const auto f = value.toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

}  // namespace

// ---- EditorSubtaskListModel ---------------------------------------------------------------------

int EditorSubtaskListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

// Row data comes from the EditableSubtask itself, while isFirst and isLast come from the position.
// They therefore go stale for neighbouring rows when the list changes, which edgesChanged() makes
// up for.
QVariant EditorSubtaskListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    EditableSubtask *row = m_rows.at(index.row());
    switch (role) {
    case RowRole: return QVariant::fromValue(row);
    case SubtaskIdRole: return row->id();
    case IsFirstRole: return index.row() == 0;
    case IsLastRole: return index.row() == count() - 1;
    default: return {};
    }
}

QHash<int, QByteArray> EditorSubtaskListModel::roleNames() const {
    return {{RowRole, "row"}, {SubtaskIdRole, "subtaskId"}, {IsFirstRole, "isFirst"}, {IsLastRole, "isLast"}};
}

// Returns -1 when no row has the id; reloadSubtasksFromController() relies on that to tell new
// steps from known ones.
int EditorSubtaskListModel::indexOf(const QString &id) const {
    for (int i = 0; i < count(); ++i) {
        if (m_rows.at(i)->id() == id) return i;
    }
    return -1;
}

// Takes ownership: a row from newRow() has no parent until this point.
void EditorSubtaskListModel::append(EditableSubtask *row) {
    row->setParent(this);
    // The range names the position the row will have, so it is announced before the list grows:
    // with 3 rows present the new one is 3 to 3.
    beginInsertRows({}, count(), count());
    m_rows.append(row);
    endInsertRows();
    edgesChanged();
    emit countChanged();
}

// Both positions are row indexes as they stand before and after the move. Out-of-range or equal
// positions leave the model untouched.
void EditorSubtaskListModel::move(int from, int to) {
    if (from == to || from < 0 || to < 0 || from >= count() || to >= count()) return;
    // Qt wants the row to insert before, counted while the moved row is still in place, whereas
    // QList::move takes the final index. Moving 1 to 2 passes 3 here and 2 below; moving 2 to 1
    // passes 1 in both. Passing 2 for the downward move would be refused by Qt as a move onto
    // itself.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    m_rows.move(from, to);
    endMoveRows();
    edgesChanged();
}

void EditorSubtaskListModel::remove(int i) {
    if (i < 0 || i >= count()) return;
    beginRemoveRows({}, i, i);
    // The row leaves the list inside the remove bracket and is disposed of after it, so views have
    // let go of the index first. deleteLater() keeps the object alive for handlers that are still
    // running on it.
    EditableSubtask *row = m_rows.takeAt(i);
    endRemoveRows();
    row->dispose();
    row->deleteLater();
    // Removing the first or last row gives that role to a neighbour, whose buttons must follow.
    edgesChanged();
    emit countChanged();
}

void EditorSubtaskListModel::clear() {
    if (m_rows.isEmpty()) return;
    beginResetModel();
    // The list is emptied within the reset, so a view that reads the model on endResetModel() sees
    // no rows, and the old ones are disposed of afterwards.
    const QList<EditableSubtask *> rows = std::exchange(m_rows, {});
    endResetModel();
    for (EditableSubtask *row : rows) {
        row->dispose();
        row->deleteLater();
    }
    emit countChanged();
}

// Announces the whole range but just the two position roles. The empty check matters because
// index(count() - 1) would be an invalid index for an empty list.
void EditorSubtaskListModel::edgesChanged() {
    if (!m_rows.isEmpty()) emit dataChanged(index(0), index(count() - 1), {IsFirstRole, IsLastRole});
}

// ---- EditorOptionListModel ----------------------------------------------------------------------

int EditorOptionListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant EditorOptionListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Option &o = m_options.at(index.row());
    switch (role) {
    case KeyRole: return o.key;
    case LabelRole: return o.label;
    // Transparent stands in when the option has no colour, so the view gets a usable QColor;
    // hasColor tells that case from a real colour.
    case ColorRole: return o.color ? QVariant(*o.color) : QVariant(QColor(Qt::transparent));
    case HasColorRole: return o.color.has_value();
    case SelectedRole: return o.selected;
    case LockedRole: return o.locked;
    default: return {};
    }
}

QHash<int, QByteArray> EditorOptionListModel::roleNames() const {
    return {{KeyRole, "key"},           {LabelRole, "label"},       {ColorRole, "swatchColor"},
            {HasColorRole, "hasColor"}, {SelectedRole, "selected"}, {LockedRole, "locked"}};
}

// Replaces the options with as little disturbance as possible. If the keys match in number and
// order, the rows are updated in place and the view keeps its delegates and scroll position;
// otherwise the model is reset. Picking another variant swatch, for example, usually changes just
// the selected flags.
void EditorOptionListModel::setOptions(QList<Option> options) {
    // The size test must come first: std::equal with three iterators would read past the end of
    // m_options if the new list were longer.
    const bool sameKeys = options.size() == m_options.size() &&
                          std::equal(options.cbegin(), options.cend(), m_options.cbegin(),
                                     [](const Option &a, const Option &b) { return a.key == b.key; });
    if (sameKeys) {
        m_options = std::move(options);
        if (!m_options.isEmpty()) emit dataChanged(index(0), index(count() - 1));
        return;
    }
    // Worked out before the move below, after which options no longer holds the new entries.
    const bool countMoved = options.size() != m_options.size();
    beginResetModel();
    m_options = std::move(options);
    endResetModel();
    if (countMoved) emit countChanged();
}

// ---- TodoEditorViewModel ------------------------------------------------------------------------

TodoEditorViewModel::TodoEditorViewModel(QObject *parent)
    : QObject(parent), m_clock(Clock::system()), m_permissionRequest(askRegisteredReminderService) {
    // Colours and texts are computed when read, not stored, so a new palette or language means
    // announcing the properties again.
    connect(AppTheme::instance(), &AppTheme::paletteChanged, this, [this] { notify(AllParts); });
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, [this] { notify(AllParts); });
}

TodoEditorViewModel::~TodoEditorViewModel() = default;

// Signals of the former controller are cut off before the new one is stored, so a controller that
// lives on elsewhere can no longer refresh this form.
void TodoEditorViewModel::setTodoController(TodoController *controller) {
    if (m_todos == controller) return;
    if (m_todos) disconnect(m_todos, nullptr, this, nullptr);
    m_todos = controller;
    // The brief line and the chips read the stored copy of the edited todo, and only that.
    if (m_todos) {
        connect(m_todos, &TodoController::todoUpdated, this, &TodoEditorViewModel::followStoredTodo);
        connect(m_todos, &TodoController::todoRemoved, this, &TodoEditorViewModel::followStoredTodo);
        connect(m_todos, &TodoController::todosReset, this, [this] { notify(StoredPart); });
    }
    emit controllersChanged();
    notify(AllParts);
}

void TodoEditorViewModel::followStoredTodo(const QString &id) {
    if (m_todo && m_todo->id == id) notify(StoredPart);
}

// Setting the same controller again does nothing, which also keeps the connection below from being
// made twice.
void TodoEditorViewModel::setSettingsController(SettingsController *controller) {
    if (m_settings == controller) return;
    if (m_settings) disconnect(m_settings, nullptr, this, nullptr);
    m_settings = controller;
    if (m_settings) {
        // The name feeds the hand-over row.
        connect(m_settings, &SettingsController::tobbinNameChanged, this, [this] { notify(SessionPart); });
    }
    emit controllersChanged();
    notify(AllParts);
}

ListsController *TodoEditorViewModel::listsController() const { return m_listStore; }

void TodoEditorViewModel::setListsController(ListsController *controller) {
    if (m_listStore == controller) return;
    if (m_listStore) disconnect(m_listStore, nullptr, this, nullptr);
    m_listStore = controller;
    // The lists feed the list options and the card colour.
    if (m_listStore)
        connect(m_listStore, &ListsController::categoriesChanged, this, [this] { notify(CategoryPart | ColorPart); });
    emit controllersChanged();
    notify(AllParts);
}

TobbinWorkersController *TodoEditorViewModel::workersController() const { return m_workers; }

void TodoEditorViewModel::setWorkersController(TobbinWorkersController *controller) {
    if (m_workers == controller) return;
    if (m_workers) disconnect(m_workers, nullptr, this, nullptr);
    m_workers = controller;
    // The workers feed the hand-over row.
    if (m_workers)
        connect(m_workers, &TobbinWorkersController::tobbinWorkersChanged, this, [this] { notify(SessionPart); });
    emit controllersChanged();
    notify(AllParts);
}

// A null clock puts the system clock back, so now() can use m_clock without a check. The planned
// choice of a form already open is not worked out again; that happens in open().
void TodoEditorViewModel::setClock(std::shared_ptr<Clock> clock) {
    m_clock = clock ? std::move(clock) : Clock::system();
}

Instant TodoEditorViewModel::now() const { return m_clock->now(); }

QString TodoEditorViewModel::text(const char *key, const QHash<QString, QString> &args) const {
    return texts().text(QString::fromLatin1(key), args);
}

// Without a controller the key is empty; the fallback is the text meant for a failure that left no
// key of its own.
QString TodoEditorViewModel::errorKeyText(const QString &fallback) const {
    const QString key = m_todos ? m_todos->lastErrorKeyText() : QString();
    return localizedAppError(texts(), key, fallback);
}

// Takes a bit mask of changed parts and emits the signals that depend on them. One part can reach
// several signals: NotePart emits noteChanged, moreSummaryChanged and unsavedChangesChanged. A new
// property derived from several fields has to be added under each part it reads, or its bindings
// go stale. The options are rebuilt first, so slots read fresh models.
void TodoEditorViewModel::notify(unsigned parts) {
    // The swatches follow the colour and the list's colour; the list entries, the opener's lists.
    if (parts & (SessionPart | CategoryPart | ColorPart)) refreshOptions();
    if (parts & SessionPart) emit openedChanged();
    if (parts & (SessionPart | StoredPart)) emit storedTodoChanged();
    if (parts & TitlePart) emit titleChanged();
    if (parts & (TitlePart | SavingPart)) emit canSaveChanged();
    if (parts & NotePart) emit noteChanged();
    if (parts & DraftPart) emit subtaskDraftChanged();
    if (parts & SubtasksPart) emit subtaskCountChanged();
    if (parts & CategoryPart) emit categoryChanged();
    if (parts & TobbinPart) emit tobbinTaskChanged();
    if (parts & MorePart) emit moreExpandedChanged();
    if (parts & (NotePart | PlannedPart | ReminderPart)) emit moreSummaryChanged();
    if (parts & (ColorPart | CategoryPart)) emit colorChanged();
    if (parts & PlannedPart) emit plannedChanged();
    if (parts & ReminderPart) emit reminderChanged();
    if (parts & ErrorPart) emit errorTextChanged();
    if (parts & SavingPart) emit savingChanged();
    // The masked-out parts are not among the form values. If one other bit is set the signal goes
    // out, so a mix such as SavingPart with CategoryPart still counts.
    if (parts & ~(SessionPart | StoredPart | MorePart | ErrorPart | SavingPart)) emit unsavedChangesChanged();
}

// The values that decide whether the form has unsaved changes. The draft is included, so a
// half-typed step counts as a change. A field left out here, as the priority is, would not be
// noticed.
TodoEditorViewModel::FormValues TodoEditorViewModel::formValues() const {
    QList<TodoSubtask> rows;
    for (const EditableSubtask *row : m_subtasks.rows()) rows.append(row->toSubtask());
    return {m_title,       m_note,       m_draft, m_backgroundColorId, m_categoryIds, m_isTobbinTask,
            m_plannedDate, m_reminderAt, rows};
}

// Compares values rather than keeping a dirty flag, so typing a word and deleting it again brings
// the form back to unchanged.
bool TodoEditorViewModel::hasUnsavedChanges() const { return m_opened && formValues() != m_openedValues; }

// ---- openers ------------------------------------------------------------------------------------

void TodoEditorViewModel::resetState() {
    m_subtasks.clear();
    m_created.reset();
    m_draft.clear();
    m_errorText.clear();
    m_saving = false;
    m_archiving = false;
    m_moreExpanded = false;
    m_categoryChosen = false;
}

void TodoEditorViewModel::open(const OpenOptions &o) {
    resetState();
    m_opened = true;
    m_todo = o.todo;
    m_categories = o.categories;
    m_groupId = o.todo ? std::nullopt : o.groupId;
    m_headerTitle = o.headerTitle;
    m_showCategorySelector = o.showCategorySelector;

    m_title = o.todo ? o.todo->title : o.initialTitle.value_or(QString());
    m_note = o.todo ? o.todo->note.value_or(QString()) : QString();
    m_priority = o.todo ? o.todo->priority : TodoPriority::medium;
    m_isTobbinTask = o.todo ? o.todo->isTobbinTask : o.initialIsTobbinTask;
    m_initialIsTobbinTask = o.initialIsTobbinTask;
    m_backgroundColorId = o.todo ? o.todo->backgroundColorId.value_or(QStringLiteral("none")) : QStringLiteral("none");

    if (o.todo) {
        // An edited todo keeps its lists, even one that no longer exists, until the user picks one.
        m_categoryId = o.todo->categoryId;
        m_categoryIds = Todo::normalizeCategoryIds(o.todo->categoryId, o.todo->categoryIds);
    } else {
        m_categoryId = o.initialCategoryId;
        const bool known = std::any_of(m_categories.cbegin(), m_categories.cend(),
                                       [&](const TodoCategory &c) { return c.id == m_categoryId; });
        // A list id that is not on offer falls back to the first list: asking for "b" with "a" and
        // "c" available gives "a". With no lists at all the id is kept as given.
        if (!m_categories.isEmpty() && !known) m_categoryId = m_categories.first().id;
        m_categoryIds = {m_categoryId};
    }

    const Instant current = now();
    // A stored date is taken unchanged, while a proposed one is cut to local midnight, so any time
    // of day in it is dropped.
    m_plannedDate = o.todo ? std::optional<Instant>(o.todo->plannedDate)
                           : (o.initialPlannedDate ? std::optional(dateOnly(*o.initialPlannedDate)) : std::nullopt);
    m_plannedChoice = plannedChoiceFor(m_plannedDate, current);
    m_reminderAt = o.todo ? o.todo->reminderAt : std::nullopt;
    // The form is given just the time, not the quick choice that once produced it, so a stored
    // reminder shows as specific.
    m_reminderChoice = m_reminderAt ? ReminderChoice::specific : ReminderChoice::none;

    const QList<TodoSubtask> initial = o.todo ? o.todo->subtasks.toList() : o.initialSubtasks;
    for (const TodoSubtask &s : initial) m_subtasks.append(newRow(s.id, s.title, s.completed));
    // Must follow the last field and row. Taken earlier, it would make an untouched form report
    // unsaved changes.
    m_openedValues = formValues();
    emit formOpened();
    notify(AllParts);
}

// The result has at least one entry, which the openers count on when they call first() without a
// check.
QList<TodoCategory> TodoEditorViewModel::homeCategories() const {
    QList<TodoCategory> lists = m_listStore ? m_listStore->categories() : QList<TodoCategory>{};
    if (lists.isEmpty()) {
        // Made only when a todo is saved into it.
        TodoCategory builtIn;
        // resolvedCategories() looks for this id to know that the list still has to be made.
        builtIn.id = kDefaultCategoryId;
        builtIn.name = text("defaultListName");
        builtIn.iconId = TodoListIcons::kDefaultId;
        lists.append(builtIn);
    }
    return lists;
}

void TodoEditorViewModel::openNew(const QString &categoryId, const QString &groupId, bool tobbinTask,
                                  bool showCategorySelector) {
    OpenOptions o;
    o.categories = homeCategories();
    o.initialCategoryId = categoryId.isEmpty() ? o.categories.first().id : categoryId;
    if (!groupId.isEmpty()) o.groupId = groupId;
    o.initialIsTobbinTask = tobbinTask;
    o.showCategorySelector = showCategorySelector;
    open(o);
}

bool TodoEditorViewModel::openEdit(const QString &todoId, bool showCategorySelector) {
    const auto todo = m_todos ? m_todos->todoById(todoId) : std::nullopt;
    // A deleted todo stays in the controller as a tombstone for a while: a late reminder or link
    // must not bring it back into an editor, whose save would revive it.
    if (!todo || todo->isDeleted()) return false;
    OpenOptions o;
    // The form keeps this copy as its starting point. Code that needs the present state asks the
    // controller again by id.
    o.todo = todo;
    o.categories = homeCategories();
    o.initialCategoryId = todo->categoryId;
    o.showCategorySelector = showCategorySelector;
    open(o);
    return true;
}

// An invalid day opens the form without a planned date.
void TodoEditorViewModel::openForDay(const QDate &day) {
    OpenOptions o;
    o.categories = homeCategories();
    o.initialCategoryId = o.categories.first().id;
    if (day.isValid()) o.initialPlannedDate = fromQDate(day);
    open(o);
}

namespace {
// The steps of a batch share one timestamp, so the index is what keeps their ids apart: with stamp
// 1700 they are sub_1700_0, sub_1700_1 and so on.
QList<TodoSubtask> templateSubtasks(const Instant &now, const QStringList &titles) {
    QList<TodoSubtask> out;
    const QString stamp = QString::number(now.microsSinceEpoch());
    for (qsizetype i = 0; i < titles.size(); ++i) {
        out.append(TodoSubtask{QStringLiteral("sub_%1_%2").arg(stamp).arg(i), titles.at(i), false});
    }
    return out;
}
}  // namespace

// Needs an existing list and returns false without one; the built-in list that openNew() can offer
// is not used here.
bool TodoEditorViewModel::openFromTemplate(const QString &title, const QStringList &subtaskTitles) {
    if (!m_listStore || m_listStore->categories().isEmpty()) return false;
    OpenOptions o;
    o.categories = m_listStore->categories();
    o.initialCategoryId = o.categories.first().id;
    o.initialTitle = title;
    o.initialSubtasks = templateSubtasks(now(), subtaskTitles);
    o.headerTitle = text("editorAddToMyTodos");
    open(o);
    return true;
}

bool TodoEditorViewModel::openFromLibrary(const QString &title, const QStringList &subtaskTitles,
                                          const QStringList &tagNames, const QString &iconId) {
    if (!m_listStore) return false;
    // The result can mix existing lists with proposed ones that have a pending id. Nothing is
    // created at this point, so closing the form leaves no stray lists behind.
    const ProposedTodoCategories proposed = mergeProposedTodoCategories(m_listStore->categories(), iconId, tagNames);
    if (proposed.ids.isEmpty()) return false;
    OpenOptions o;
    o.categories = proposed.categories;
    o.initialCategoryId = proposed.ids.first();
    o.initialTitle = title;
    o.initialSubtasks = templateSubtasks(now(), subtaskTitles);
    o.headerTitle = text("editorAddToMyTodos");
    open(o);
    // The lists are made only now, on save, each with the icon this item offered it.
    QPointer<ListsController> listStore = m_listStore;
    // Copied into the resolver, which runs long after this function has returned.
    const QList<TodoCategory> offered = proposed.categories;
    // Called by resolvedCategories() when a chosen id is pending. Both a deleted lists controller
    // and an AppError come out as no value, which the caller turns into a message in the form.
    m_resolver = [listStore, offered](const QStringList &ids) -> std::optional<QStringList> {
        if (!listStore) return std::nullopt;
        try {
            return listStore->ensurePendingLists(ids, offered);
        } catch (const AppError &) {
            return std::nullopt;
        }
    };
    return true;
}

// ---- header -------------------------------------------------------------------------------------

QString TodoEditorViewModel::heading() const {
    if (m_headerTitle) return *m_headerTitle;
    return text(isEditing() ? "editorEditTodo" : "editorNewTodo");
}

namespace {
std::optional<TodoStatus> statusOf(const TodoController *todos, const std::optional<Todo> &todo) {
    if (!todo) return std::nullopt;
    const auto stored = todos ? todos->todoById(todo->id) : std::nullopt;
    return stored ? stored->status : todo->status;
}
}  // namespace

bool TodoEditorViewModel::canCopy() const {
    const auto status = statusOf(m_todos, m_todo);
    return status && *status != TodoStatus::archived;
}

bool TodoEditorViewModel::canArchive() const {
    const auto status = statusOf(m_todos, m_todo);
    return status && *status == TodoStatus::completed;
}

// ---- title and note -----------------------------------------------------------------------------

void TodoEditorViewModel::setTitle(const QString &title) {
    // Stopping on an equal value keeps a text field that writes back what it was just given from
    // setting off another round of signals.
    if (title == m_title) return;
    m_title = title;
    notify(TitlePart);
}

bool TodoEditorViewModel::titleValid() const {
    const QString trimmed = m_title.trimmed();
    if (trimmed.isEmpty()) return false;
    return trimmed.size() <= TodoController::kTitleMaxLength || (m_todo && trimmed == m_todo->title.trimmed());
}

// An empty title is invalid too but gets no text here, so a fresh form does not open with a
// complaint.
QString TodoEditorViewModel::titleLimitText() const {
    return titleValid() || m_title.trimmed().isEmpty() ? QString() : text("todoTitleTooLong");
}

void TodoEditorViewModel::setNote(const QString &note) {
    if (note == m_note) return;
    m_note = note;
    notify(NotePart);
}

// Tells the field how many units before the cursor to drop; the form itself is not changed. It
// compares with m_title, so it must be asked before setTitle() gets the edited text. With a limit
// of 10, going from 8 units to 13 gives 3.
int TodoEditorViewModel::titleOverflow(const QString &edited, int cursor) {
    const int cut = overflowOfEdit(m_title, edited, cursor, TodoController::kTitleMaxLength);
    if (cut > 0) emit sheetMessage(text("todoTitleTooLong"));
    return cut;
}

int TodoEditorViewModel::noteOverflow(const QString &edited, int cursor) {
    const int cut = overflowOfEdit(m_note, edited, cursor, TodoController::kNoteMaxLength);
    if (cut > 0) emit sheetMessage(text("todoNoteTooLong"));
    return cut;
}

// The old text comes from the caller because steps keep their titles in their own rows, not in a
// member here.
int TodoEditorViewModel::stepOverflow(const QString &before, const QString &edited, int cursor) {
    const int cut = overflowOfEdit(before, edited, cursor, TodoController::kSubtaskTitleMaxLength);
    if (cut > 0) emit sheetMessage(text("todoSubtaskTitleTooLong"));
    return cut;
}

// ---- subtasks -----------------------------------------------------------------------------------

QString TodoEditorViewModel::freshSubtaskId() const { return QString::number(now().microsSinceEpoch()); }

// The row has no parent yet; the caller must hand it to m_subtasks.append(), which adopts it. The
// signals are connected after construction, so the initial values do not count as edits.
EditableSubtask *TodoEditorViewModel::newRow(const QString &id, const QString &title, bool completed) {
    auto *row = new EditableSubtask(id, title, completed);
    // The count line follows the check marks.
    connect(row, &EditableSubtask::completedChanged, this, [this] { notify(SubtasksPart); });
    // Goes straight to the signal: a step's title affects the unsaved state but neither the count
    // line nor another part.
    connect(row, &EditableSubtask::titleChanged, this, &TodoEditorViewModel::unsavedChangesChanged);
    return row;
}

void TodoEditorViewModel::setSubtaskDraft(const QString &text) {
    if (text == m_draft) return;
    m_draft = text;
    notify(DraftPart);
}

// Empty when there are no steps, so no line reading 0 of 0 appears. With three steps and one
// checked, done is 1 and total is 3.
QString TodoEditorViewModel::subtaskCountText() const {
    const auto &rows = m_subtasks.rows();
    if (rows.isEmpty()) return {};
    const auto done =
        std::count_if(rows.cbegin(), rows.cend(), [](const EditableSubtask *r) { return r->completed(); });
    return text("editorSubtaskCount", {{QStringLiteral("done"), QString::number(done)},
                                       {QStringLiteral("total"), QString::number(rows.size())}});
}

// The names must match those compared in runSubtaskAction(). The first of three steps gets
// moveDown, promote and delete; a lone step gets just promote and delete.
QStringList TodoEditorViewModel::subtaskMenuActions(int index) const {
    if (index < 0 || index >= m_subtasks.count()) return {};
    QStringList out;
    if (index > 0) out << QStringLiteral("moveUp");
    if (index < m_subtasks.count() - 1) out << QStringLiteral("moveDown");
    out << QStringLiteral("promote") << QStringLiteral("delete");
    return out;
}

// Turns the draft into a step at the end of the list. With allowEmpty a blank row is added for the
// user to type into; without it a blank draft does nothing.
void TodoEditorViewModel::addSubtaskFromDraft(bool allowEmpty, bool focusNewRow) {
    const QString trimmed = m_draft.trimmed();
    if (trimmed.isEmpty() && !allowEmpty) return;
    EditableSubtask *row = newRow(freshSubtaskId(), trimmed, false);
    m_subtasks.append(row);
    m_draft.clear();
    notify(SubtasksPart | DraftPart);
    if (focusNewRow) {
        // Requested after the append, when the row is in the model and the view can have a
        // delegate to focus. Otherwise focus returns to the draft so the next step can be typed.
        row->requestFocus();
    } else {
        emit draftFocusRequested();
    }
}

// Steps past either end are ignored: index 0 with delta -1 gives target -1. The number of steps
// stays the same, but the part is announced because a new order is an unsaved change.
void TodoEditorViewModel::moveSubtask(int index, int delta) {
    const int target = index + delta;
    if (index < 0 || index >= m_subtasks.count() || target < 0 || target >= m_subtasks.count()) return;
    m_subtasks.move(index, target);
    notify(SubtasksPart);
}

void TodoEditorViewModel::removeSubtask(int index) {
    if (index < 0 || index >= m_subtasks.count()) return;
    m_subtasks.remove(index);
    notify(SubtasksPart);
}

void TodoEditorViewModel::toggleSubtask(int index) {
    EditableSubtask *row = m_subtasks.at(index);
    if (!row) return;
    const bool completed = !row->completed();
    // The check mark changes at once and is put back below if the write fails.
    row->setCompleted(completed);
    if (!m_todo || !m_todos) return;
    // Only this step's check mark is written now; the rest of the form waits for Save. A step
    // added in the sheet is not stored yet and is written with the form.
    const auto stored = m_todos->todoById(m_todo->id);
    if (!stored) return;
    const auto it = std::find_if(stored->subtasks.cbegin(), stored->subtasks.cend(),
                                 [&](const TodoSubtask &s) { return s.id == row->id(); });
    // The controller call is a toggle, not a set. If the stored step already has the wanted state,
    // for instance because it was checked elsewhere, calling it would undo that.
    if (it == stored->subtasks.cend() || it->completed == completed) return;
    if (!m_todos->toggleSubtaskCompleted(*stored, row->id())) {
        row->setCompleted(!completed);
        emit sheetMessage(errorKeyText(text("editorSubtaskSaveFailed")));
    }
}

void TodoEditorViewModel::promoteSubtask(int index) {
    EditableSubtask *row = m_subtasks.at(index);
    if (!row || !m_todos) return;
    const QString title = row->title().trimmed();
    if (title.isEmpty()) return emit sheetMessage(text("editorPromoteEmpty"));
    if (title.size() > TodoController::kTitleMaxLength) return emit sheetMessage(text("editorPromoteTooLong"));
    if (isEditing() && !titleValid()) return emit sheetMessage(text("editorPromoteNeedTitle"));
    const auto lists = resolvedCategories();
    if (!lists) return emit sheetMessage(text("editorErrorListCreateShort"));

    const auto created = m_todos->create(formDraft(*lists, title));
    if (!created) return emit sheetMessage(errorKeyText(text("editorPromoteFailed")));
    if (row->completed()) m_todos->toggleCompleted(*created);
    // Copied first, because removeSubtask() disposes of the row.
    const QString stepId = row->id();
    removeSubtask(index);

    if (m_todo) {
        // The stored todo loses the step; other unsaved edits of the form wait for Save.
        const auto stored = m_todos->todoById(m_todo->id);
        // A parent that is gone from the controller counts as a failure to update it.
        bool ok = stored.has_value();
        if (stored) {
            QList<TodoSubtask> kept = stored->subtasks.toList();
            kept.removeIf([&](const TodoSubtask &s) { return s.id == stepId; });
            // Equal sizes mean the step was added in this form and never stored, so there is
            // nothing to write and ok stays true.
            if (kept.size() != stored->subtasks.size()) {
                // Built from the stored values rather than the form's, so that unsaved title, note
                // or list changes are not written along with the removal.
                TodoEdit edit;
                edit.title = stored->title;
                edit.note = stored->note.value_or(QString());
                edit.categoryId = stored->categoryId;
                edit.categoryIds = stored->categoryIds;
                edit.backgroundColorId = stored->backgroundColorId.value_or(QStringLiteral("none"));
                edit.subtasks = kept;
                ok = m_todos->update(*stored, edit);
            }
        }
        if (!ok) return emit sheetMessage(errorKeyText(text("editorPromoteParentFailed")));
    }
    emit sheetMessage(text("editorPromoted"));
}

// Dispatches the names handed out by subtaskMenuActions(). An unknown name does nothing.
void TodoEditorViewModel::runSubtaskAction(int index, const QString &action) {
    if (action == QLatin1String("moveUp"))
        moveSubtask(index, -1);
    else if (action == QLatin1String("moveDown"))
        moveSubtask(index, 1);
    else if (action == QLatin1String("promote"))
        promoteSubtask(index);
    else if (action == QLatin1String("delete"))
        removeSubtask(index);
}

// Unlike addSubtaskFromDraft(), leaves the draft and the focus alone and takes the title as given.
void TodoEditorViewModel::appendSubtaskRow(const QString &title) {
    m_subtasks.append(newRow(freshSubtaskId(), title, false));
    notify(SubtasksPart);
}

// Merges in stored steps whose ids the form does not have, at the end. Rows already present keep
// their unsaved titles, check marks and order.
void TodoEditorViewModel::reloadSubtasksFromController() {
    const auto stored = (m_todo && m_todos) ? m_todos->todoById(m_todo->id) : std::nullopt;
    if (!stored) return;
    bool added = false;
    for (const TodoSubtask &s : stored->subtasks) {
        if (m_subtasks.indexOf(s.id) >= 0) continue;
        m_subtasks.append(newRow(s.id, s.title, s.completed));
        added = true;
    }
    if (added) notify(SubtasksPart);
}

// The steps as they will be written. Text still in the draft field goes along as a last, unchecked
// step, so pressing Save without adding it first does not lose it. The draft itself is not
// cleared, and its step gets a new id on each call.
QList<TodoSubtask> TodoEditorViewModel::subtasksPayload() const {
    QList<TodoSubtask> out;
    for (const EditableSubtask *row : m_subtasks.rows()) out.append(row->toSubtask());
    if (!m_draft.trimmed().isEmpty()) out.append(TodoSubtask{freshSubtaskId(), m_draft, false});
    return out;
}

// ---- lists --------------------------------------------------------------------------------------

std::optional<TodoCategory> TodoEditorViewModel::categoryById(const QString &id) const {
    // Searches the lists offered to this form, which may include proposed ones that the lists
    // controller does not have yet.
    for (const auto &c : m_categories) {
        if (c.id == id) return c;
    }
    return std::nullopt;
}

// refreshOptions() skips lists with a blank name, so the selector can end up with nothing to show
// even though the form has lists.
bool TodoEditorViewModel::showCategorySelector() const {
    return m_showCategorySelector && m_categoryOptions.count() > 0;
}

// An index into the options, not into m_categories, as lists with blank names are missing from the
// options. If the current list is not among them the first option is shown; -1 means there are
// none.
int TodoEditorViewModel::categoryIndex() const {
    const auto &options = m_categoryOptions.options();
    for (int i = 0; i < options.size(); ++i) {
        if (options.at(i).key == m_categoryId) return i;
    }
    return options.isEmpty() ? -1 : 0;
}

void TodoEditorViewModel::chooseCategory(int index) {
    const auto &options = m_categoryOptions.options();
    if (index < 0 || index >= options.size() || options.at(index).key == m_categoryId) return;
    m_categoryId = options.at(index).key;
    m_categoryIds = {m_categoryId};
    m_categoryChosen = true;
    notify(CategoryPart);
}

std::optional<TodoEditorViewModel::ResolvedCategories> TodoEditorViewModel::resolvedCategories() const {
    QStringList ids = m_categoryIds;
    if (std::any_of(ids.cbegin(), ids.cend(), [](const QString &id) { return TodoCategory::isPendingId(id); })) {
        if (!m_resolver) return std::nullopt;
        auto resolved = m_resolver(ids);
        if (!resolved) return std::nullopt;
        ids = *resolved;
    }
    // The built-in list offered while the user had none is made now, so the todo has a list.
    const qsizetype builtIn = ids.indexOf(kDefaultCategoryId);
    // Applies when the built-in list was among those offered to this form; otherwise the id is
    // passed on unchanged.
    if (const auto offered = builtIn >= 0 && m_listStore ? categoryById(kDefaultCategoryId) : std::nullopt) {
        const std::optional<QString> made = m_listStore->ensureDefaultList(offered->name);
        if (!made) return std::nullopt;
        // Replaced in place to keep the order, since the first id may become the primary. If the
        // id returned is already in the list, the duplicate is dropped.
        ids[builtIn] = *made;
        ids.removeDuplicates();
    }
    if (ids.isEmpty()) return std::nullopt;
    // An edited todo whose lists the user left alone keeps its primary list as it is stored.
    const QString primary = (m_todo && !m_categoryChosen && ids.contains(m_categoryId)) ? m_categoryId : ids.first();
    // With stored lists a and b and primary b, an untouched form gives b. If that primary was a
    // placeholder replaced above, ids no longer contains it and the first id is used.
    return ResolvedCategories{primary, ids};
}

// ---- hand-over ----------------------------------------------------------------------------------

bool TodoEditorViewModel::showTobbinHandoff() const {
    if (!m_settings) return false;
    return (m_workers && m_workers->hasConfiguredTobbinWorker()) || (m_todo && m_todo->isTobbinTask) ||
           m_initialIsTobbinTask;
}

void TodoEditorViewModel::setTobbinTask(bool on) {
    if (on == m_isTobbinTask) return;
    m_isTobbinTask = on;
    if (on && m_workers) {
        // A QCoro task starts when it is called and runs on after the Task object is gone, so the
        // switch does not wait for the workers.
        auto refresh = m_workers->refreshLocalWorkerStatuses();  // not awaited: the statuses follow
        Q_UNUSED(refresh);
    }
    notify(TobbinPart);
}

QString TodoEditorViewModel::handOffTitle() const {
    const QString name = m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
    return text("editorHandTo", {{QStringLiteral("name"), name}});
}

// Prefers the stored copy, so the time follows writes made while the form is open, such as
// checking a step.
QString TodoEditorViewModel::updatedAtText() const {
    if (!m_todo) return {};
    const auto stored = m_todos ? m_todos->todoById(m_todo->id) : std::nullopt;
    return formatUpdatedAt((stored ? *stored : *m_todo).updatedAt);
}

// ---- More ---------------------------------------------------------------------------------------

void TodoEditorViewModel::setMoreExpanded(bool open) {
    if (open == m_moreExpanded) return;
    m_moreExpanded = open;
    notify(MorePart);
}

// Joins what is set in the folded section: planned day, reminder, and whether there is a note.
// Parts that are not set are left out, so no separator is left dangling.
QString TodoEditorViewModel::moreSummary() const {
    QStringList parts;
    if (m_plannedDate) {
        switch (m_plannedChoice) {
        case PlannedChoice::today: parts << text("editorToday"); break;
        case PlannedChoice::tomorrow: parts << text("editorTomorrow"); break;
        case PlannedChoice::nextWeek: parts << text("editorNextMonday"); break;
        default: parts << formatPlannedDate(*m_plannedDate, now(), texts().isChinese());
        }
    }
    if (m_reminderAt) parts << text("editorSummaryAlarm", {{QStringLiteral("time"), formatReminderAt(*m_reminderAt)}});
    if (!m_note.trimmed().isEmpty()) parts << text("editorSummaryHasNote");
    return parts.join(QStringLiteral(" · "));
}

// Judged from the page background itself, so the colour variants follow whichever palette is
// active.
bool TodoEditorViewModel::isDarkSurface() const {
    return AppTheme::instance()->palette().pageBackground.luminance() < 0.5;
}

// The current list's colour for this surface, or the accent colour if the list is not on offer or
// has none. The swatches are derived from it, which is why a change of list refreshes them too.
QColor TodoEditorViewModel::baseColor() const {
    if (const auto list = categoryById(m_categoryId)) {
        if (const auto c = TodoBackgroundColorId::colorForId(list->backgroundColorId, isDarkSurface())) return *c;
    }
    return AppTheme::instance()->accent();
}

// If the colour id yields no colour, the card falls back to the theme's card background, slightly
// see-through at 96 percent opacity.
QColor TodoEditorViewModel::cardColor() const {
    if (const auto c = TodoBackgroundColorId::todoColorFor(m_backgroundColorId, baseColor(), isDarkSurface()))
        return *c;
    QColor card = AppTheme::instance()->cardBackground();
    card.setAlphaF(0.96f);
    return card;
}

void TodoEditorViewModel::setBackgroundColorId(const QString &id) {
    if (id == m_backgroundColorId) return;
    m_backgroundColorId = id;
    notify(ColorPart);
}

// Called from notify() before its signals. It must not call notify() itself, or the two would call
// each other without end.
void TodoEditorViewModel::refreshOptions() {
    QList<EditorOptionListModel::Option> swatches;
    for (const ColorSwatch &s : backgroundColorOptions(m_backgroundColorId, baseColor(), isDarkSurface(), texts())) {
        swatches.append({s.id, s.label, s.color, s.id == m_backgroundColorId, false});
    }
    m_swatches.setOptions(std::move(swatches));

    QList<EditorOptionListModel::Option> lists;
    for (const auto &c : m_categories) {
        if (c.name.trimmed().isEmpty()) continue;
        // The selected flag stays false here because categoryIndex() reports the current list. The
        // last value marks private lists as locked.
        lists.append({c.id, c.name, TodoBackgroundColorId::colorForId(c.backgroundColorId, isDarkSurface()), false,
                      c.isPrivate()});
    }
    m_categoryOptions.setOptions(std::move(lists));
}

// The wording follows the choice rather than the date, so a day picked in the calendar is shown as
// a date even when it happens to be tomorrow.
QString TodoEditorViewModel::plannedText() const {
    switch (m_plannedChoice) {
    case PlannedChoice::none: return text("editorPlannedHint");
    case PlannedChoice::today: return text("editorPlanFor", {{QStringLiteral("when"), text("editorToday")}});
    case PlannedChoice::tomorrow: return text("editorPlanFor", {{QStringLiteral("when"), text("editorTomorrow")}});
    case PlannedChoice::nextWeek: return text("editorPlanFor", {{QStringLiteral("when"), text("editorNextMonday")}});
    case PlannedChoice::specific:
        if (!m_plannedDate) return text("editorPlanForSpecific");
        return text("editorPlanFor",
                    {{QStringLiteral("when"), formatPlannedDate(*m_plannedDate, now(), texts().isChinese())}});
    }
    return {};
}

// A planned date in the past moves the lower bound back so that the picker can show it. On 7
// March, a plan for 3 March starts the range at 3 March, while one for 9 March starts it at 7
// March.
QDate TodoEditorViewModel::pickerFirstDate() const {
    const Instant today = dateOnly(now());
    return toQDate(m_plannedDate && m_plannedDate->isBefore(today) ? *m_plannedDate : today);
}

QDate TodoEditorViewModel::pickerLastDate() const { return toQDate(lastSelectableDate(now())); }

QDate TodoEditorViewModel::pickerInitialDate() const { return toQDate(m_plannedDate.value_or(now())); }

// Choosing specific just asks for the picker; the date changes when pickPlannedDate() is called,
// so cancelling keeps the earlier plan. None and unknown values are ignored, as clearing goes
// through clearPlannedDate().
void TodoEditorViewModel::choosePlanned(int choice) {
    const Instant current = now();
    switch (static_cast<PlannedChoice>(choice)) {
    case PlannedChoice::today: m_plannedDate = dateOnly(current); break;
    case PlannedChoice::tomorrow: m_plannedDate = tomorrowOf(current); break;
    case PlannedChoice::nextWeek: m_plannedDate = nextMondayOf(current); break;
    case PlannedChoice::specific: emit datePickerRequested(); return;
    default: return;
    }
    m_plannedChoice = static_cast<PlannedChoice>(choice);
    notify(PlannedPart);
}

void TodoEditorViewModel::pickPlannedDate(const QDate &day) {
    if (!day.isValid()) return;
    m_plannedDate = fromQDate(day);
    m_plannedChoice = PlannedChoice::specific;
    notify(PlannedPart);
}

void TodoEditorViewModel::clearPlannedDate() {
    m_plannedDate.reset();
    m_plannedChoice = PlannedChoice::none;
    notify(PlannedPart);
}

QString TodoEditorViewModel::reminderText() const {
    if (!m_reminderAt) return text("editorReminderHint");
    return text("editorAlarmAt", {{QStringLiteral("time"), formatReminderAt(*m_reminderAt)}});
}

// Without a reminder the wheel starts an hour from now, cut to the minute: at 09:05:40 it shows
// 10:05.
QDateTime TodoEditorViewModel::wheelValue() const {
    return m_reminderAt.value_or(defaultSpecificReminderAt(now())).toLocal().toQDateTime();
}

// Uses the same starting value as wheelValue(), so the minimum is not later than what the wheel
// shows. At 09:05:40 the minimum is 09:04:40, but with a stored reminder at 08:00 it is 08:00.
QDateTime TodoEditorViewModel::wheelMinimum() const {
    const Instant initial = m_reminderAt.value_or(defaultSpecificReminderAt(now()));
    return todo_editor::wheelMinimum(initial, now()).toQDateTime();
}

// Quick choices are counted from the moment of the tap, so tapping the same one later moves the
// reminder. Specific keeps a time already set, giving the wheel its starting point. None leaves
// the reminder alone; clearReminder() removes it.
void TodoEditorViewModel::chooseReminder(int choice) {
    const auto c = static_cast<ReminderChoice>(choice);
    const Instant current = now();
    if (c == ReminderChoice::specific) {
        if (!m_reminderAt) m_reminderAt = defaultSpecificReminderAt(current);
    } else if (const auto at = quickReminderAt(c, current)) {
        m_reminderAt = at;
    } else {
        return;
    }
    m_reminderChoice = c;
    notify(ReminderPart);
    // Asked after the reminder is set and not awaited. A refusal leads to a message and leaves the
    // reminder in the form.
    askReminderPermission();
}

void TodoEditorViewModel::setWheelTime(const QDateTime &time) {
    if (!time.isValid()) return;
    const Instant at = Instant::fromQDateTime(time).toLocal();
    // The wheel may report a value it was just given, which needs no signal. The choice is part of
    // the test, so landing on the same time as a quick choice still switches to specific.
    if (m_reminderAt == at && m_reminderChoice == ReminderChoice::specific) return;
    m_reminderAt = at;
    m_reminderChoice = ReminderChoice::specific;
    notify(ReminderPart);
}

void TodoEditorViewModel::clearReminder() {
    m_reminderAt.reset();
    m_reminderChoice = ReminderChoice::none;
    notify(ReminderPart);
}

// No request function counts as allowed, while one that throws counts as refused. Exceptions end
// here because chooseReminder() does not await the result. Members are not touched after the
// await, as the editor may be gone by then.
QCoro::Task<bool> TodoEditorViewModel::ensureReminderPermission() {
    if (!m_permissionRequest) co_return true;
    bool allowed = false;
    try {
        auto request = m_permissionRequest();
        allowed = co_await request;
    } catch (const std::exception &e) {
        qCDebug(lcUi) << "Reminder permission request failed:" << e.what();
    } catch (...) {
        qCDebug(lcUi) << "Reminder permission request failed";
    }
    co_return allowed;
}

QCoro::Task<> TodoEditorViewModel::askReminderPermission() {
    QPointer<TodoEditorViewModel> self = this;
    auto request = ensureReminderPermission();
    const bool allowed = co_await request;
    // The editor can be closed and deleted while the system asks the user, so self is tested
    // before text() or the signal uses this object.
    if (!self || allowed) co_return;
    emit sheetMessage(text("editorPermissionMissing"));
}

// ---- copy, paste, archive -----------------------------------------------------------------------

QString TodoEditorViewModel::clipboardText() const {
    // Built from the payload, so a step still in the draft field is copied too.
    QStringList titles;
    for (const TodoSubtask &s : subtasksPayload()) titles << s.title;
    const auto list = categoryById(m_categoryId);
    // The list's note goes into the text as well, which lets pasteText() find the matching list
    // again.
    return formatTodoClipboardText(m_title, titles, m_note, list ? std::optional<QString>(list->note) : std::nullopt);
}

void TodoEditorViewModel::copyToClipboard() {
    const QString content = clipboardText();
    // Nothing to copy leaves the user's clipboard as it was.
    if (content.isEmpty()) return;
    QGuiApplication::clipboard()->setText(content);
    emit sheetMessage(text("editorCopied"));
}

void TodoEditorViewModel::pasteFromClipboard() { pasteText(QGuiApplication::clipboard()->text()); }

// Replaces title, note, steps and draft with the parsed content; colour, planned date and reminder
// stay. Both refusals come before the first change, so text that cannot be read costs the user
// nothing.
void TodoEditorViewModel::pasteText(const QString &content) {
    if (content.trimmed().isEmpty()) return emit sheetMessage(text("editorClipboardEmpty"));
    // The notes of the offered lists are given to the parser so that it can recognise one of them
    // in the text.
    QStringList knownNotes;
    for (const auto &c : m_categories) {
        if (!c.note.trimmed().isEmpty()) knownNotes << c.note;
    }
    const ParsedTodoClipboardText parsed = parseTodoClipboardText(content, knownNotes);
    if (parsed.isEmpty()) return emit sheetMessage(text("editorClipboardUnrecognized"));

    m_errorText.clear();
    // Set directly, without the cut that typing gets; titleValid() judges the length afterwards.
    m_title = parsed.title;
    m_note = parsed.note.value_or(QString());
    m_subtasks.clear();
    m_draft.clear();
    const QString stamp = QString::number(now().microsSinceEpoch());
    for (qsizetype i = 0; i < parsed.subtaskTitles.size(); ++i) {
        m_subtasks.append(newRow(QStringLiteral("%1_%2").arg(stamp).arg(i), parsed.subtaskTitles.at(i), false));
    }
    const QString listNote = parsed.listNote.value_or(QString()).trimmed();
    if (!listNote.isEmpty()) {
        for (const auto &c : m_categories) {
            // Compared without surrounding blanks. If two lists share the same note, the first one
            // is taken.
            if (c.note.trimmed() == listNote) {
                m_categoryId = c.id;
                m_categoryIds = {c.id};
                // Marks the list as picked by the user, so the stored primary list no longer takes
                // precedence on save.
                m_categoryChosen = true;
                break;
            }
        }
    }
    // Announced once after the fields are set, so bindings do not see a new title next to old
    // steps.
    notify(ErrorPart | TitlePart | NotePart | SubtasksPart | DraftPart | CategoryPart);
    emit sheetMessage(text("editorPasted"));
}

void TodoEditorViewModel::archive() {
    // m_archiving is set once the form has been written, so a second call is refused from then on,
    // while an attempt that failed earlier can be repeated.
    if (!canArchive() || m_archiving) return;
    runArchive();
}

QCoro::Task<> TodoEditorViewModel::runArchive() {
    QPointer<TodoEditorViewModel> self = this;
    if (!titleValid()) {
        m_errorText = text("editorArchiveNeedTitle");
        notify(ErrorPart);
        co_return;
    }
    const auto lists = resolvedCategories();
    if (!lists) {
        m_errorText = text("editorErrorListCreateShort");
        notify(ErrorPart);
        co_return;
    }
    if (!m_todos || !m_todos->update(*m_todo, formEdit(*lists))) {
        m_errorText = errorKeyText(text("editorArchiveSaveFailed"));
        notify(ErrorPart);
        co_return;
    }
    m_archiving = true;
    const Todo current = m_todos->todoById(m_todo->id).value_or(*m_todo);
    const QString content = clipboardText();
    if (!content.isEmpty()) QGuiApplication::clipboard()->setText(content);
    m_todos->archive(current);
    // Slots that run during archive() may have deleted the editor, so self is checked before the
    // signal.
    if (!self) co_return;
    emit closeRequested(QString(), content.isEmpty() ? QString() : text("editorArchivedCopied"), QString());
}

// ---- save ---------------------------------------------------------------------------------------

TodoDraft TodoEditorViewModel::formDraft(const ResolvedCategories &lists, const QString &title) const {
    TodoDraft draft;
    draft.title = title;
    draft.categoryId = lists.categoryId;
    draft.categoryIds = lists.categoryIds;
    draft.priority = m_priority;
    draft.isTobbinTask = m_isTobbinTask;
    draft.backgroundColorId = m_backgroundColorId;
    draft.plannedDate = m_plannedDate;
    draft.reminderAt = m_reminderAt;
    return draft;
}

TodoEdit TodoEditorViewModel::formEdit(const ResolvedCategories &lists) const {
    TodoEdit edit;
    edit.title = m_title;
    edit.note = m_note;
    edit.categoryId = lists.categoryId;
    edit.categoryIds = lists.categoryIds;
    edit.priority = m_priority;
    edit.isTobbinTask = m_isTobbinTask;
    edit.backgroundColorId = m_backgroundColorId;
    edit.plannedDate = m_plannedDate;
    // An empty date alone could mean either leave it or remove it; the flag states that the user
    // has none set. The same goes for the reminder below.
    edit.clearPlannedDate = !m_plannedDate;
    edit.reminderAt = m_reminderAt;
    edit.clearReminderAt = !m_reminderAt;
    edit.subtasks = subtasksPayload();
    return edit;
}

void TodoEditorViewModel::save() { saveWith(false, false); }

void TodoEditorViewModel::saveWith(bool scheduleOnly, bool startingFocus) { runSave(scheduleOnly, startingFocus); }

// Drops the outcome for callers that cannot await it. They learn the result from closeRequested or
// from the error text.
QCoro::Task<> TodoEditorViewModel::runSave(bool scheduleOnly, bool startingFocus) {
    auto work = saveAsync(scheduleOnly, startingFocus);
    co_await work;
}

// Returns no value when saving is not possible, fails, or the editor is deleted while waiting.
// Failures before that leave the form open with an error text. On success closeRequested goes out
// and the outcome is returned as well.
QCoro::Task<std::optional<TodoEditorViewModel::SaveOutcome>> TodoEditorViewModel::saveAsync(bool scheduleOnly,
                                                                                            bool startingFocus) {
    if (!canSave() || !m_todos) co_return std::nullopt;
    QPointer<TodoEditorViewModel> self = this;
    // Set before any work, and cleared by fail(). After a success it stays set until resetState()
    // runs at the next opening.
    m_saving = true;
    m_errorText.clear();
    notify(SavingPart | ErrorPart);

    // Uses this, so after an await it may be called only once self has been checked.
    const auto fail = [this](const QString &message) {
        m_saving = false;
        m_errorText = message;
        notify(SavingPart | ErrorPart);
    };
    const auto lists = resolvedCategories();
    if (!lists) {
        fail(text("editorErrorListCreate"));
        co_return std::nullopt;
    }

    std::optional<Todo> saved;
    // A new todo is created once: after a later step failed, a retry updates that same todo.
    const std::optional<Todo> target = m_todo ? m_todo : m_created;
    if (target) {
        if (m_todos->update(*target, formEdit(*lists))) saved = m_todos->todoById(target->id).value_or(*target);
    } else {
        TodoDraft draft = formDraft(*lists, m_title);
        draft.note = m_note;
        draft.subtasks = subtasksPayload();
        draft.groupId = m_groupId;
        saved = m_todos->create(draft);
        if (saved) m_created = saved;
    }
    if (!saved) {
        fail(errorKeyText(text("editorErrorSaveFailed")));
        co_return std::nullopt;
    }
    // The stored copy carries the subtasks as written; the rows follow it from now on.
    m_categoryIds = lists->categoryIds;
    // The form now holds ids of existing lists. A retry after a failed queue step finds no pending
    // id and does not make the lists again.
    m_categoryId = lists->categoryId;
    notify(CategoryPart);

    if (m_pickedWorker && saved->isTobbinTask) {
        if (const auto worker = m_pickedWorker(*saved, startingFocus)) {
            if (worker->id != saved->tobbinTargetWorkerId().value_or(QString()).trimmed()) {
                m_todos->reassignTobbinWorker(*saved, worker->agentProvider, worker->deviceId, worker->id,
                                              worker->name);
                saved = m_todos->todoById(saved->id).value_or(*saved);
            }
        }
    }

    std::optional<QString> queueResult;
    if (startingFocus && saved->isTobbinTask) {
        // Starting without a queue step set counts as a failure, not as a silent success.
        bool failed = !m_queueStep;
        if (m_queueStep) {
            try {
                auto step = m_queueStep(*saved);
                queueResult = co_await step;
            } catch (const std::exception &e) {
                qCDebug(lcUi) << "Queueing the saved todo failed:" << e.what();
                failed = true;
            } catch (...) {
                failed = true;
            }
        }
        if (!self) co_return std::nullopt;
        if (failed) {
            fail(text("editorErrorQueueFailed"));
            co_return std::nullopt;
        }
    }

    SaveOutcome outcome{*saved, queueResult, {}, {}};
    if (queueResult) {
        const QString name = m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
        // The answer gives both the message and the button the page shows. The tests run from
        // special to general: a missing worker leads to the settings, a sign-in answer to signing
        // in, and other non-empty text without the leading underscores to the task list.
        outcome.pageMessage = TobbinQueueRules::queueResultText(texts(), *queueResult, name);
        if (*queueResult == QLatin1String("__TOBBIN_NO_AVAILABLE_WORKER__"))
            outcome.pageAction = QStringLiteral("workerSettings");
        else if (TobbinQueueRules::isSignInAnswer(texts(), *queueResult, name))
            outcome.pageAction = QStringLiteral("signIn");
        else if (!queueResult->startsWith(QLatin1String("__")) && !queueResult->isEmpty())
            outcome.pageAction = QStringLiteral("tobbinList");
    } else if (scheduleOnly) {
        // Used when nothing was queued; a queue answer takes precedence over this message.
        outcome.pageMessage = text("editorSavedScheduleOnly");
    }
    // Slots may delete the editor here, so what follows uses just the local outcome.
    emit closeRequested(saved->id, outcome.pageMessage, outcome.pageAction);
    co_return outcome;
}

void TodoEditorViewModel::closeWith(const QString &todoId, const QString &pageMessage) {
    emit closeRequested(todoId, pageMessage, QString());
}
