#pragma once

#include "application/state/list_kind.h"

#include "application/state/models/list_model_base.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "domain/todo/todo_category.h"
#include "features/todos/lists/todo_card_rules.h"
#include "features/todos/lists/todo_drag_math.h"
#include "features/todos/lists/todo_row_kind.h"

#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class AppLocalizations;

// The rows of a list detail page (TodoDetailPageViewModel holds what the page around them shows).
// The target is a list
// target's storage id ("cat:" + list id, "tobbin", "orphan", "today", "important",
// "recentlyUpdated"). A user list shows its open todos under the headers of its active groups,
// then the completed group's header and its todos; every other target shows its open todos,
// a divider and its completed todos. Open todos of the reorderable part (every row before the
// divider or the completed header) can be dragged: those of Other, Today and Important, and in a
// user list those of groups sorted by importance.
//
// A change of one todo moves, inserts, removes or updates that todo's row alone, without a pass
// over every todo, where the page allows it; anything else (a change of many todos, of the
// settings, a page that depends on the clock) rebuilds the rows and applies them by diffing.
class TodoDetailListModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TodoController *todos READ todos WRITE setTodos NOTIFY todosChanged)
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY listsChanged)
    Q_PROPERTY(TobbinWorkersController *workers READ workers WRITE setWorkers NOTIFY workersChanged)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY targetChanged)
    // Shown as the split layout's right pane: lower group headers.
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY embeddedChanged)
    // Whether anything shows the rows (the default); without, there are none to work out. A page
    // whose body is another view over todos of its own needs them only while it searches.
    Q_PROPERTY(bool needed READ needed WRITE setNeeded NOTIFY neededChanged)
    // Whether the page has the steer and interrupt actions (their menu entries depend on it).
    Q_PROPERTY(bool canSteer READ canSteer WRITE setCanSteer NOTIFY actionsChanged)
    Q_PROPERTY(bool canInterrupt READ canInterrupt WRITE setCanInterrupt NOTIFY actionsChanged)
    Q_PROPERTY(int activeCount READ activeCount NOTIFY rowsRebuilt)
    Q_PROPERTY(int completedCount READ completedCount NOTIFY rowsRebuilt)
    // No todo to show and no group headers: the empty state instead of the list.
    Q_PROPERTY(bool showEmptyState READ showEmptyState NOTIFY rowsRebuilt)
    // The in-page search: while searching, the rows are the page's todos whose titles match
    // `searchQuery`, open ones then completed ones under a divider, one flat list that cannot be
    // dragged; `noMatches` when a non-blank query matches nothing.
    Q_PROPERTY(bool searching READ searching WRITE setSearching NOTIFY searchChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchChanged)
    Q_PROPERTY(bool noMatches READ noMatches NOTIFY rowsRebuilt)
    // The rows a drag moves among (from row 0).
    Q_PROPERTY(int reorderableCount READ reorderableCount NOTIFY rowsRebuilt)

public:
    enum Role {
        RowKind = Qt::UserRole + 1,  // TodoRowKind
        RowKey,  // the row's stable key: the todo id ("done-" + id when completed), "group-header-" + group id, "divider"
        TodoId,
        Title,
        Completed,
        Dimmed,
        Draggable,
        RowHeight,
        MainRowHeight,
        GroupId,
        GroupName,
        GroupCount,
        GroupCollapsed,
        GroupSortMode,
        MetaListName,
        MetaStage,
        MetaTail,
        IsTobbinTask,
        HasReminder,
        Subtasks,  // list of {id, title, completed}
        ShowNewBadge,
        NewBadgeRemainingMs,  // when the tab goes; 0: no timer
        CardColor,            // invalid for the ordinary card colour
        Importance,
        MenuEntries,  // the card menu's action names in order
    };
    Q_ENUM(Role)

    explicit TodoDetailListModel(QObject *parent = nullptr);

    TodoController *todos() const { return m_todos; }
    void setTodos(TodoController *todos);
    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    ListsController *lists() const { return m_listStore; }
    void setLists(ListsController *lists);
    TobbinWorkersController *workers() const { return m_workers; }
    void setWorkers(TobbinWorkersController *workers);
    const QString &target() const { return m_target; }
    void setTarget(const QString &target);
    bool embedded() const { return m_embedded; }
    void setEmbedded(bool embedded);
    bool needed() const { return m_needed; }
    void setNeeded(bool needed);
    bool canSteer() const { return m_canSteer; }
    void setCanSteer(bool can);
    bool canInterrupt() const { return m_canInterrupt; }
    void setCanInterrupt(bool can);
    bool searching() const { return m_searching; }
    void setSearching(bool searching);
    const QString &searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    bool noMatches() const { return m_searching && !m_searchQuery.trimmed().isEmpty() && m_rows.isEmpty(); }
    // The ids of the todo rows, in order.
    Q_INVOKABLE QStringList todoIds() const;

    // What kind of page; None before a target resolves.
    ListKind kind() const;
    QString categoryId() const { return m_categoryId.value_or(QString()); }
    bool supportsGroups() const { return m_kind == Kind::category; }
    bool expandSubtasks() const { return m_settings && m_settings->expandTodoSubtasks(); }
    bool tobbinAvailable() const { return m_workers && !m_workers->tobbinWorkers().isEmpty(); }
    // The user list shown, when it exists; the groups shown (the built-in ones without a list).
    std::optional<TodoCategory> currentList() const;
    QList<TodoListGroup> groups() const;
    int activeCount() const { return int(m_active.size()); }
    int completedCount() const { return int(m_completed.size()); }
    bool showEmptyState() const { return m_active.isEmpty() && m_completed.isEmpty() && !supportsGroups(); }
    int reorderableCount() const { return m_reorderableCount; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // ---- drag ------------------------------------------------------------------------------------
    // The slot under a lifted card whose centre is `y` below the top of the content.
    Q_INVOKABLE int dragSlot(double y) const;
    // The level the todo of `row` would take over `slot`; null when it has no neighbour.
    Q_INVOKABLE QVariant previewLevel(int row, int slot) const;
    // The card colour of `row`'s todo shown with a previewed level (null: its own).
    Q_INVOKABLE QVariant previewColor(int row, const QVariant &level) const;
    // A drop of `row` at `slot` (counted with the row still in place).
    Q_INVOKABLE void drop(int row, int slot);

    // ---- rows and todos --------------------------------------------------------------------------
    Q_INVOKABLE int rowOfTodo(const QString &todoId) const;
    // Completes or reopens the todo of `row` through the controller; the rows follow its signal.
    Q_INVOKABLE void toggleCompleted(int row);
    // The todo's place among the page's open todos; -1 when it is not one of them.
    Q_INVOKABLE int activeIndexOf(const QString &todoId) const;
    Q_INVOKABLE QString listIdOf(const QString &todoId) const;
    // The copy of the todo the page shows; none when it shows no such todo.
    std::optional<Todo> shownTodo(const QString &todoId) const;

    // Copies of the todos shown, for tests and the drag: open, then completed.
    QList<Todo> activeTodos() const;
    QList<Todo> completedTodos() const;
    QList<TodoDragMath::GroupRow> reorderableRows() const;

signals:
    void listsChanged();
    void workersChanged();
    void todosChanged();
    void settingsChanged();
    void targetChanged();
    void embeddedChanged();
    void neededChanged();
    void actionsChanged();
    void rowsRebuilt();
    void searchChanged();

private:
    enum class Kind { none, category, tobbin, orphan, today, important, recentlyUpdated };
    // The model's own copy of a todo, shared by its row and kept across rebuilds while the todo
    // stays the same: a change copies the todos it changed, never all 10,000, and one pointer
    // comparison tells a row that changed.
    using TodoRef = std::shared_ptr<const Todo>;
    struct Row {
        TodoRowKind kind;
        QString key;
        TodoRef todo;
        TodoListGroup group;
        int groupCount = 0;
        bool draggable = false;
        bool completedGroupRow = false;
        bool sameAs(const Row &other) const;
    };

    const AppLocalizations &texts() const;
    TodoCardRules::CardContext cardContext() const;
    void parseTarget();
    void rebuild();
    void rebuildRows();
    // The todo with `id` changed (or came or went): its copy and row follow alone where the page
    // allows it, else everything is built again.
    void followTodo(const QString &id);
    // False, with nothing changed, when the todo's place is not that simple to find.
    bool followOne(const QString &id);
    // The row of a todo that kept its place takes the new copy; false when the rows must be built again.
    bool rowUpdatedInPlace(const TodoRef &before, const TodoRef &after);
    // A todo's copy moves from `before` (null: not shown) at `from` to `after` (null: no longer
    // shown) at `into`: the flat page's lists and rows follow together.
    void flatRowMoved(const TodoRef &before, bool wasDone, qsizetype from, const TodoRef &after, bool isDone,
                      qsizetype into);
    // The grouped page's rows after its lists followed; false, with the rows untouched, when they
    // must be built again.
    bool groupedRowMoved(const TodoRef &before, bool wasDone, const TodoRef &after, bool isDone);
    // The header row of the group the todo shows under (the completed header for a completed one); -1 for none.
    qsizetype headerRowOf(const Todo &todo, bool done) const;
    void refreshAll();
    TodoViewFilter filter() const;
    void collectTodos();
    // The rows of each kind of page, appended to `rows`.
    void groupedRows(QList<Row> &rows);
    void flatRows(QList<Row> &rows) const;
    void searchRows(QList<Row> &rows) const;
    static QList<TodoRef> sortedByMode(const TodoListGroup &group, QList<TodoRef> todos);
    // Fills `copies` with the todos of `view`, keeping the copy of each unchanged todo.
    static void reuseCopies(const QList<const Todo *> &view, QList<TodoRef> &copies, QList<TodoRef> &spare);
    static QList<Todo> copiesOf(const QList<TodoRef> &todos);

    QPointer<TodoController> m_todos;
    QPointer<SettingsController> m_settings;
    QPointer<ListsController> m_listStore;
    SettingsFollower m_listsFollower;
    QPointer<TobbinWorkersController> m_workers;
    SettingsFollower m_workersFollower;
    QList<QMetaObject::Connection> m_todosConnections;
    SettingsFollower m_settingsFollower;
    QString m_target;
    bool m_embedded = false;
    bool m_needed = true;
    bool m_searching = false;
    QString m_searchQuery;
    bool m_canSteer = false;
    bool m_canInterrupt = false;
    Kind m_kind = Kind::none;
    std::optional<QString> m_categoryId;
    QList<TodoRef> m_active;
    QList<TodoRef> m_completed;
    QList<TodoRef> m_spare;  // an empty list kept for its capacity (reuseCopies)
    QList<Row> m_rows;
    QList<Row> m_nextRows;     // likewise, for rebuildRows
    QList<qsizetype> m_slots;  // likewise, for groupedRows
    int m_reorderableCount = 0;
};
