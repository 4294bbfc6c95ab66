#pragma once

#include "application/state/models/list_model_base.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_follower.h"
#include "application/state/todo_controller.h"
#include "domain/todo/todo_category.h"

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

// The user's lists, in stored order, with what a list tile shows: the list, its progress (from
// the todo controller, when given) and whether it is the pinned list.
class TodoCategoryListModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY listsChanged)
    Q_PROPERTY(TodoController *todos READ todos WRITE setTodos NOTIFY todosChanged)
    // "all" (every list), "expanded" or "collapsed" (the named lists, by their collapsed flag).
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)

public:
    enum Role {
        Id = Qt::UserRole + 1,
        Name,
        Note,
        IconId,
        BackgroundColorId,
        IsPrivate,
        Collapsed,
        Pinned,  // not private and the pinned list
        DoneCount,
        TotalCount,
        OpenCount,
    };

    struct Row {
        TodoCategory list;
        TodoProgress progress;
        bool pinned = false;
        friend bool operator==(const Row &, const Row &) = default;
    };

    explicit TodoCategoryListModel(QObject *parent = nullptr);

    ListsController *lists() const { return m_listStore; }
    void setLists(ListsController *lists);
    TodoController *todos() const { return m_todos; }
    void setTodos(TodoController *todos);
    const QString &section() const { return m_section; }
    void setSection(const QString &section);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const Row &rowAt(int row) const { return m_rows.at(row); }

signals:
    void listsChanged();
    void todosChanged();
    void sectionChanged();

private:
    void refresh();

    QPointer<ListsController> m_listStore;
    QPointer<TodoController> m_todos;
    SettingsFollower m_listsFollower;
    QList<QMetaObject::Connection> m_todosConnections;
    QString m_section = QStringLiteral("all");
    QList<Row> m_rows;
};
