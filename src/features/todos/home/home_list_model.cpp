#include "features/todos/home/home_list_model.h"

#include "application/state/todo_rows_connection.h"

#include "core/app_theme.h"
#include "core/todo_colors.h"
#include "core/todo_list_icons.h"

#include <QtCore/QVarLengthArray>
#include <QtGui/QColor>
#include <algorithm>
#include <cstdint>

HomeListModel::HomeListModel(QObject *parent) : QIdentityProxyModel(parent) {
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &HomeListModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &HomeListModel::countChanged);
    connect(AppTheme::instance(), &AppTheme::paletteChanged, this, [this] { emitAllChanged({ListColor}); });
    connect(this, &QAbstractItemModel::rowsInserted, this, &HomeListModel::refreshPreviews);
}

void HomeListModel::setLists(TodoCategoryListModel *lists) {
    if (lists == m_lists) return;
    m_lists = lists;
    setSourceModel(lists);
    refreshPreviews();
    emit listsChanged();
    emit countChanged();
}

void HomeListModel::setTodos(TodoController *todos) {
    if (todos == m_todos) return;
    disconnectTodoRows(m_todosConnections);
    m_todos = todos;
    if (todos) m_todosConnections = connectTodoRows(todos, this, [this] { refreshPreviews(); });
    refreshPreviews();
    emit todosChanged();
}

void HomeListModel::setPreviewCount(int count) {
    if (count == m_previewCount) return;
    m_previewCount = count;
    refreshPreviews();
    emit previewCountChanged();
}

void HomeListModel::setSelectedId(const QString &id) {
    if (id == m_selectedId) return;
    m_selectedId = id;
    emitAllChanged({Selected});
    emit selectedIdChanged();
}

void HomeListModel::emitAllChanged(const QList<int> &roles) {
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), roles);
}

QHash<QString, QStringList> HomeListModel::previewTitles(const QList<Todo> &todos, const QSet<QString> &listIds,
                                                         int count) {
    // A todo's place in the controller's view order (see TodoController::precedesInView), taken
    // once per todo: comparing todos directly would read each importance many times over.
    struct Ranked {
        int importance;
        decltype(Todo::sortOrder) sortOrder;
        std::int64_t created;
        qsizetype index;  // the controller's order breaks ties, as its stable view sort does
        const Todo *todo;
        bool operator<(const Ranked &o) const {
            if (importance != o.importance) return importance > o.importance;
            if (sortOrder != o.sortOrder) return sortOrder < o.sortOrder;
            if (created != o.created) return created < o.created;
            return index < o.index;
        }
    };
    if (count <= 0 || listIds.isEmpty()) return {};
    // The lists by id as views into `listIds`, so that a todo's lists are looked up without a copy.
    QHash<QStringView, qsizetype> slotOf;
    QList<QList<Ranked>> open(listIds.size());
    for (const QString &id : listIds) slotOf.insert(QStringView(id), slotOf.size());
    for (qsizetype i = 0; i < todos.size(); ++i) {
        const Todo &t = todos.at(i);
        if (t.isDeleted() || (t.status != TodoStatus::pending && t.status != TodoStatus::inProgress)) continue;
        // The todo's lists as Todo::membershipCategoryIds() gives them: trimmed, the default for a
        // blank first one, each once.
        QStringView primary = QStringView(t.categoryId).trimmed();
        if (primary.isEmpty()) primary = kDefaultCategoryId;
        QVarLengthArray<qsizetype, 4> inLists;
        const auto add = [&](QStringView id) {
            const auto found = slotOf.constFind(id);
            if (found != slotOf.cend() && !inLists.contains(*found)) inLists.append(*found);
        };
        add(primary);
        for (const QString &id : t.categoryIds) add(QStringView(id).trimmed());
        if (inLists.isEmpty()) continue;
        const Ranked ranked{TodoController::importanceOf(t.backgroundColorId), t.sortOrder,
                            t.createdAt.microsSinceEpoch(), i, &t};
        for (const qsizetype slot : inLists) open[slot].append(ranked);
    }
    QHash<QString, QStringList> out;
    for (auto it = slotOf.cbegin(); it != slotOf.cend(); ++it) {
        QList<Ranked> &rows = open[it.value()];
        const auto taken = rows.begin() + std::min<qsizetype>(count, rows.size());
        std::partial_sort(rows.begin(), taken, rows.end());
        QStringList titles;
        for (auto row = rows.begin(); row != taken; ++row)
            if (const QString title = row->todo->title.trimmed(); !title.isEmpty()) titles.append(title);
        if (!titles.isEmpty()) out.insert(it.key().toString(), titles);
    }
    return out;
}

void HomeListModel::refreshPreviews() {
    if (m_building) return;
    QHash<QString, QStringList> next;
    if (m_todos && m_lists && m_previewCount > 0) {
        QSet<QString> ids;
        for (int row = 0; row < m_lists->rowCount(); ++row) {
            // Private lists too: data() hides theirs, and a list made public shows them at once.
            ids.insert(m_lists->rowAt(row).list.id);
        }
        next = previewTitles(m_todos->todos(), ids, m_previewCount);
    }
    if (next == m_previews) return;
    m_previews = std::move(next);
    emitAllChanged({PreviewTitles});
}

QVariant HomeListModel::data(const QModelIndex &index, int role) const {
    if (role < IconName || !m_lists || !index.isValid()) return QIdentityProxyModel::data(index, role);
    const TodoCategory &list = m_lists->rowAt(mapToSource(index).row()).list;
    switch (role) {
    case IconName: return TodoListIcons::dataFor(list.iconId).materialName;
    case ListColor:
    case HasColor: {
        const std::optional<QColor> colour =
            TodoBackgroundColorId::colorForId(list.backgroundColorId, AppTheme::instance()->isDark());
        return role == HasColor ? QVariant(colour.has_value()) : QVariant(colour.value_or(QColor(Qt::transparent)));
    }
    case PreviewTitles: return list.isPrivate() ? QStringList() : m_previews.value(list.id);
    case Selected: return !m_selectedId.isEmpty() && m_selectedId == list.id;
    case ListId: return list.id;
    }
    return {};
}

QHash<int, QByteArray> HomeListModel::roleNames() const {
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(IconName, "iconName");
    names.insert(ListColor, "listColor");
    names.insert(HasColor, "hasColor");
    names.insert(PreviewTitles, "previewTitles");
    names.insert(Selected, "selected");
    names.insert(ListId, "listId");
    return names;
}
