/*
 * Turns the lists controller's categories into rows that pair each list with its progress and
 * pinned flag. Both setters and the section setter end in refresh(), which builds a complete new
 * row list and hands it to applyRows() along with the old one. data() then reads only the stored
 * rows, so nothing is computed while a view draws.
 */
#include "application/state/models/todo_category_list_model.h"

#include "application/state/lists_controller.h"

namespace {
QString listIdOf(const TodoCategoryListModel::Row &row) { return row.list.id; }
}  // namespace

TodoCategoryListModel::TodoCategoryListModel(QObject *parent) : ListModelBase(parent) {}

void TodoCategoryListModel::setLists(ListsController *lists) {
    if (lists == m_listStore) return;
    m_listStore = lists;
    m_listsFollower.follow(lists, {&ListsController::categoriesChanged, &ListsController::pinnedListIdChanged}, this,
                           [this] { refresh(); });
    refresh();
    emit listsChanged();
}

void TodoCategoryListModel::setTodos(TodoController *todos) {
    if (!followRows(
            m_todos, todos, m_todosConnections, [this](const QString &) { refresh(); }, [this] { refresh(); }))
        return;
    refresh();
    emit todosChanged();
}

void TodoCategoryListModel::setSection(const QString &section) {
    if (section == m_section) return;
    m_section = section;
    refresh();
    emit sectionChanged();
}

void TodoCategoryListModel::refresh() {
    QList<Row> next;
    if (m_listStore) {
        const QHash<QString, TodoProgress> progress =
            m_todos ? m_todos->progressByList() : QHash<QString, TodoProgress>();
        const std::optional<QString> &pinned = m_listStore->pinnedListId();
        const bool all = m_section == u"all";
        for (const TodoCategory &list : m_listStore->categories()) {
            if (!all) {
                // Lists with a blank name are dropped from the sections but kept under "all".
                if (list.name.trimmed().isEmpty()) continue;
                // Any section other than "all" and "collapsed" acts as "expanded": for "expanded"
                // the right side is false, so a list with isCollapsed true is skipped.
                if (list.isCollapsed != (m_section == u"collapsed")) continue;
            }
            // Progress is looked up by the trimmed id, while the pin is compared with the id as
            // stored. An unset pin equals no id.
            next.append(Row{list, progress.value(list.id.trimmed()), !list.isPrivate() && pinned == list.id});
        }
    }
    applyRows(m_rows, next, listIdOf, std::equal_to<Row>());
}

int TodoCategoryListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TodoCategoryListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row &row = m_rows.at(index.row());
    const TodoCategory &list = row.list;
    switch (role) {
    case Id: return list.id;
    case Name: return list.name;
    case Note: return list.note;
    case IconId: return list.iconId;
    case BackgroundColorId: return list.backgroundColorId.value_or(QString());
    case IsPrivate: return list.isPrivate();
    case Collapsed: return list.isCollapsed;
    case Pinned: return row.pinned;
    case DoneCount: return row.progress.done;
    case TotalCount: return row.progress.total;
    // Derived on reading and not stored: a total of 5 with 2 done gives 3.
    case OpenCount: return row.progress.total - row.progress.done;
    default: return {};
    }
}

QHash<int, QByteArray> TodoCategoryListModel::roleNames() const {
    return {{Id, "id"},
            {Name, "name"},
            {Note, "note"},
            {IconId, "iconId"},
            {BackgroundColorId, "backgroundColorId"},
            {IsPrivate, "isPrivate"},
            {Collapsed, "collapsed"},
            {Pinned, "pinned"},
            {DoneCount, "doneCount"},
            {TotalCount, "totalCount"},
            {OpenCount, "openCount"}};
}
