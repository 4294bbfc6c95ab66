/*
 * Shows a cold archive as a flat list backed by its own copy of the rows. Setting an archive, and
 * each changed() from it, runs refresh(), which asks for rows not read yet and diffs what the
 * archive holds now into the copy. data() and rowCount() read that copy alone.
 */
#include "application/state/models/archived_todo_list_model.h"

#include "application/state/cold_archive_controller.h"
#include "application/state/models/todo_roles.h"

namespace {
QString idOf(const ArchivedTodoRow &row) { return row.id; }
}  // namespace

ArchivedTodoListModel::ArchivedTodoListModel(QObject *parent) : ListModelBase(parent) {}

void ArchivedTodoListModel::setArchive(ColdArchiveController *archive) {
    // Setting the archive already held ends here, with no second connection and no signal.
    if (!follow(m_archive, archive, m_connection, [this] { refresh(); })) return;
    refresh();
    emit archiveChanged();
}

// Runs again on every changed(), so the loaded and loading checks keep the same read from being
// requested over and over.
void ArchivedTodoListModel::refresh() {
    // The archive reads its rows only when asked: a shown list asks.
    if (m_archive && m_archive->ownerId() && !m_archive->rowsLoaded() && !m_archive->isLoading())
        m_archive->requestRows();
    // Without an archive the empty list removes all rows.
    applyRows(m_rows, m_archive ? m_archive->archivedRows() : QList<ArchivedTodoRow>(), idOf,
              std::equal_to<ArchivedTodoRow>());
}

int ArchivedTodoListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ArchivedTodoListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const ArchivedTodoRow &row = m_rows.at(index.row());
    switch (role) {
    case TodoRoles::Id: return row.id;
    case TodoRoles::Title: return row.title;
    case TodoRoles::CategoryId: return row.categoryId;
    case TodoRoles::ArchivedAt: return row.archivedAt.toLocal().toQDateTime();
    default: return {};
    }
}

QHash<int, QByteArray> ArchivedTodoListModel::roleNames() const {
    const QHash<int, QByteArray> all = TodoRoles::names();
    QHash<int, QByteArray> names;
    for (const int role : {TodoRoles::Id, TodoRoles::Title, TodoRoles::CategoryId, TodoRoles::ArchivedAt})
        names.insert(role, all.value(role));
    return names;
}
