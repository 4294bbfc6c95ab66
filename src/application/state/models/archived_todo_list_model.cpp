#include "application/state/models/archived_todo_list_model.h"

#include "application/state/cold_archive_controller.h"
#include "application/state/models/todo_roles.h"

namespace {
QString idOf(const Todo &t) { return t.id; }
}  // namespace

ArchivedTodoListModel::ArchivedTodoListModel(QObject *parent) : ListModelBase(parent) {}

void ArchivedTodoListModel::setArchive(ColdArchiveController *archive) {
    if (!follow(m_archive, archive, m_connection, [this] { refresh(); })) return;
    refresh();
    emit archiveChanged();
}

void ArchivedTodoListModel::refresh() {
    // The archive reads its todos only when asked: a shown list asks.
    if (m_archive && m_archive->ownerId() && !m_archive->todosLoaded() && !m_archive->isLoading())
        m_archive->requestTodos();
    applyRows(m_rows, m_archive ? m_archive->archivedTodos() : QList<Todo>(), idOf, std::equal_to<Todo>());
}

int ArchivedTodoListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ArchivedTodoListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    return TodoRoles::data(m_rows.at(index.row()), role);
}

QHash<int, QByteArray> ArchivedTodoListModel::roleNames() const { return TodoRoles::names(); }
