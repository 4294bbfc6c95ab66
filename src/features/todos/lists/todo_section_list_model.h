#pragma once

#include "application/state/models/list_model_base.h"
#include "application/state/models/todo_roles.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "domain/todo/todo_list_target.h"
#include "features/todos/lists/todo_card_rules.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVariantMap>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <optional>

class AppLocalizations;

// The base of the list views that show todos in titled sections (the supervisor's queue, the
// recently updated view, search results), all drawn by TodoSectionListView: one header row per
// section that holds todos, followed, unless the section is folded, by its todos. Todo rows carry
// the todo roles (TodoRoles) and the card's own values (TodoCardRules::cardValue, as on a list
// page), so the list page's todo card draws them. Folded sections live as long as the model.
//
// The derived model says which sections exist; the base rebuilds them whenever the todos, the
// lists, the private-list unlocks or the language change, and applies the difference row by row.
class TodoSectionListModel : public ListModelBase, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    QML_UNCREATABLE("A base")
    Q_PROPERTY(TodoController *todos READ todos WRITE setTodos NOTIFY todosChanged)
    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY listsChanged)
    // The cards read the subtask switch and whether any worker exists (the card menu's entries).
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(TobbinWorkersController *workers READ workers WRITE setWorkers NOTIFY workersChanged)
    // Which supervisor actions the page around the cards carries out (the card menu offers no other).
    Q_PROPERTY(bool canSteer READ canSteer WRITE setCanSteer NOTIFY cardActionsChanged)
    Q_PROPERTY(bool canInterrupt READ canInterrupt WRITE setCanInterrupt NOTIFY cardActionsChanged)
    // The todos of every section, folded ones included.
    Q_PROPERTY(int todoCount READ todoCount NOTIFY todoCountChanged)

public:
    enum Role {
        NewBadgeVisible = TodoRoles::Last + 1,
        RowId,    // "section:" + key for a header, else the todo id
        RowKind,  // TodoRowKind: Header, Todo or Done
        Section,  // the section's key
        SectionTitle,
        SectionCount,
        Collapsed,
        CollapseToolTip,
        Dimmed,          // a completed todo
        FirstCompleted,  // the first completed todo of a list without headers (a divider goes above it)
        TodoId,  // the todo's id, as a list page's rows name it
        CardHeight,
        MainRowHeight,
        MetaListName,
        MetaStage,
        MetaTail,
        ShowNewBadge,
        NewBadgeRemainingMs,
        CardColor,
        MenuEntries,
        ExtraRoles,      // derived models' roles start here
    };

    explicit TodoSectionListModel(QObject *parent = nullptr);

    TodoController *todos() const { return m_todos; }
    void setTodos(TodoController *todos);
    ListsController *lists() const { return m_listStore; }
    void setLists(ListsController *lists);
    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    TobbinWorkersController *workers() const { return m_workers; }
    void setWorkers(TobbinWorkersController *workers);
    bool canSteer() const { return m_canSteer; }
    void setCanSteer(bool can);
    bool canInterrupt() const { return m_canInterrupt; }
    void setCanInterrupt(bool can);
    int todoCount() const { return m_todoCount; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Folds an open section, opens a folded one.
    Q_INVOKABLE void toggleSection(const QString &key);
    Q_INVOKABLE bool isCollapsed(const QString &key) const { return m_collapsed.contains(key); }
    // The keys of the sections shown, in order.
    Q_INVOKABLE QStringList sectionKeys() const;
    // The todo ids of the rows shown, in order.
    Q_INVOKABLE QStringList todoIds() const;

    // Built from QML, the rows are read once, when every input is set, not once per input.
    void classBegin() override;
    void componentComplete() override;

signals:
    void todosChanged();
    void listsChanged();
    void settingsChanged();
    void workersChanged();
    void cardActionsChanged();
    void todoCountChanged();

protected:
    // A section's todos, read in place: in the todo controller's list (the model keeps the version
    // it read while the rows show it), or in `held`, copies a derived model made.
    struct SectionTodos {
        QString key;
        QList<const Todo *> todos;
        QList<Todo> held;
        static SectionTodos holding(const QString &key, QList<Todo> todos);
    };
    // The sections in order; empty ones are left out by the base.
    virtual QList<SectionTodos> sections() const = 0;
    virtual QString sectionTitle(const QString &key) const = 0;
    // False: no header rows, and nothing can be folded (a plain result list).
    virtual bool showsHeaders() const { return true; }
    // True when no todo is in two sections (nor twice in one): its rows need no check for repeats.
    virtual bool todosDistinct() const { return false; }
    // Per-todo values of the derived model's roles, by role name; compared to find changed rows.
    virtual QVariantMap extraOf(const Todo &) const { return {}; }
    virtual QHash<int, QByteArray> extraRoleNames() const { return {}; }

    // Rebuilds the rows (call when an input of sections() changed).
    void refresh() { rebuild(false); }
    // The same when the rows are a new set rather than an edit of the ones shown (a search's next
    // query): the rows change by place, and a row that keeps its todo may move to another.
    void refreshByPlace() { rebuild(true); }
    // What `target` shows (none: every todo), by the lists and the private lists still locked
    // in this run.
    TodoViewFilter filterFor(const std::optional<TodoListTarget> &target) const;
    static const AppLocalizations &texts();
    // Every row drawn again (what the cards read beside the todo changed).
    void refreshCards();

private:
    void rebuild(bool byPlace);
    TodoCardRules::CardContext cardContext() const;

    // A section's key and its header row's id, made once for the model's life: rows point at them.
    struct SectionName {
        QString key;
        QString headerId;
    };
    const SectionName *sectionNamed(const QString &key);

    // A todo row's id is its todo's, and its section's names are shared: tens of thousands of
    // results are built and compared on a search's keystroke without a copy of a text each, in
    // memory small enough that the first keystroke does not wait on fresh pages.
    struct Row {
        const Todo *todo = nullptr;  // in m_shown or m_held; none on a header
        const SectionName *section = nullptr;
        QVariantMap extra;
        int count = 0;
        bool collapsed = false;
        bool firstCompleted = false;
        const QString &id() const { return todo ? todo->id : section->headerId; }
        friend bool operator==(const Row &a, const Row &b) {
            return a.section == b.section && a.count == b.count && a.collapsed == b.collapsed &&
                   a.firstCompleted == b.firstCompleted &&
                   (a.todo == b.todo || (a.todo && b.todo && a.todo->id == b.todo->id && *a.todo == *b.todo)) &&
                   a.extra == b.extra;
        }
    };

    std::map<QString, SectionName> m_sectionNames;
    QPointer<TodoController> m_todos;
    QPointer<ListsController> m_listStore;
    QList<QMetaObject::Connection> m_todosConnections;
    SettingsFollower m_listsFollower;
    QPointer<SettingsController> m_settings;
    SettingsFollower m_settingsFollower;
    QPointer<TobbinWorkersController> m_workers;
    SettingsFollower m_workersFollower;
    bool m_canSteer = false;
    bool m_canInterrupt = false;
    QSet<QString> m_collapsed;
    QList<Row> m_rows;
    // What the rows' todos point into, unchanged while they show: a copy of the controller's list
    // (sharing its storage until it changes) and the sections' own copies.
    ChunkedTodos m_shown;
    QList<QList<Todo>> m_held;
    int m_todoCount = 0;
    bool m_inputsPending = false;
    // The first read of a model built from QML: its views took it empty.
    bool m_firstRead = false;
};
