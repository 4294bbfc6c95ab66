#include "application/state/models/todo_list_model.h"

#include "application/state/models/todo_roles.h"
#include "application/state/todo_controller.h"

#include <algorithm>

namespace {
QString idOf(const Todo &t) { return t.id; }
}  // namespace

TodoListModel::TodoListModel(QObject *parent) : ListModelBase(parent) {}

void TodoListModel::setController(TodoController *controller) {
    if (!follow(m_controller, controller, m_connection, [this] { refresh(); })) return;
    refresh();
    emit controllerChanged();
}

void TodoListModel::refresh() {
    const QList<Todo> all = m_controller ? m_controller->todos() : QList<Todo>();
    // With nothing deleted, the controller's list is used as it is and no second list is built.
    const bool anyDeleted = std::any_of(all.cbegin(), all.cend(), [](const Todo &t) { return t.isDeleted(); });
    if (!anyDeleted) {
        applyRows(m_rows, all, idOf, std::equal_to<Todo>());
        return;
    }
    QList<Todo> live;
    live.reserve(all.size());
    for (const Todo &t : all)
        if (!t.isDeleted()) live.append(t);
    applyRows(m_rows, live, idOf, std::equal_to<Todo>());
}

int TodoListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TodoListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Todo &todo = m_rows.at(index.row());
    if (role == NewBadgeVisible) return m_controller && m_controller->isNewBadgeVisible(todo);
    return TodoRoles::data(todo, role);
}

QHash<int, QByteArray> TodoListModel::roleNames() const {
    QHash<int, QByteArray> names = TodoRoles::names();
    names.insert(NewBadgeVisible, "newBadgeVisible");
    return names;
}

int TodoListModel::rowOf(const QString &id) const { return rowOfId(m_rows, id, idOf); }
