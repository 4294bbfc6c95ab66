/*
 * Shows the groups of the list named by m_listId, taken from the settings controller's categories.
 * A change of the controller, of its settings or of the list id runs refresh(), which looks the
 * list up again and passes old and new groups to applyRows(). Rows are copies, so data() needs no
 * controller.
 */
#include "application/state/models/todo_group_list_model.h"

#include "application/state/settings_controller.h"

namespace {
QString idOf(const TodoListGroup &group) { return group.id; }
}  // namespace

TodoGroupListModel::TodoGroupListModel(QObject *parent) : ListModelBase(parent) {}

void TodoGroupListModel::setSettings(SettingsController *settings) {
    // The callback is handed over with the connection slot, so later notifications rebuild the
    // rows; a false result means no rebuild and no signal here.
    if (!follow(m_settings, settings, m_connection, [this] { refresh(); })) return;
    refresh();
    emit settingsChanged();
}

void TodoGroupListModel::setListId(const QString &listId) {
    if (listId == m_listId) return;
    m_listId = listId;
    refresh();
    emit listIdChanged();
}

void TodoGroupListModel::refresh() {
    QList<TodoListGroup> next;
    if (m_settings) {
        // With no controller, or an id that matches no list, next stays empty and the model ends
        // up without rows.
        if (const auto list = TodoCategoryListX::categoryById(m_settings->categories(), m_listId))
            next = list->effectiveGroups();
    }
    applyRows(m_rows, next, idOf, std::equal_to<TodoListGroup>());
}

int TodoGroupListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TodoGroupListModel::data(const QModelIndex &index, int role) const {
    // Rejects invalid indexes and ones with a parent, so at() below gets a row within m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const TodoListGroup &group = m_rows.at(index.row());
    switch (role) {
    case Id: return group.id;
    case Name: return group.name;
    case SortOrder: return QVariant::fromValue<qint64>(group.sortOrder);
    case Collapsed: return group.collapsed;
    case SortMode: return todoGroupSortModeName(group.sortMode);
    case IsDefault: return group.isDefault();
    case IsCompleted: return group.isCompleted();
    case IsCustom: return group.isCustom();
    default: return {};
    }
}

QHash<int, QByteArray> TodoGroupListModel::roleNames() const {
    return {{Id, "id"},
            {Name, "name"},
            {SortOrder, "sortOrder"},
            {Collapsed, "collapsed"},
            {SortMode, "sortMode"},
            {IsDefault, "isDefault"},
            {IsCompleted, "isCompleted"},
            {IsCustom, "isCustom"}};
}
