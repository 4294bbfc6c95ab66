#pragma once

#include "application/state/models/list_model_base.h"
#include "application/state/models/todo_roles.h"
#include "application/state/todo_controller.h"
#include "domain/todo/todo.h"

#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Every live todo of the controller (tombstones left out), in the controller's order, one row
// each. Follows the controller's `changed()` row by row. The smart lists and filters of the screens
// are TodoListViewModel proxies over it.
class TodoListModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TodoController *controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    // The roles of TodoRoles, and:
    enum Role {
        NewBadgeVisible = TodoRoles::Last + 1,  // the controller's "new" badge rule, read when the row is drawn
    };

    explicit TodoListModel(QObject *parent = nullptr);

    TodoController *controller() const { return m_controller; }
    void setController(TodoController *controller);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const Todo &todoAt(int row) const { return m_rows.at(row); }
    Q_INVOKABLE int rowOf(const QString &id) const;

signals:
    void controllerChanged();

private:
    void refresh();

    QPointer<TodoController> m_controller;
    QMetaObject::Connection m_connection;
    QList<Todo> m_rows;
};
