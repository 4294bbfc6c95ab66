#include "features/todos/home/home_list_model.h"

#include "application/state/todo_rows_connection.h"

#include "core/app_theme.h"
#include "core/todo_colors.h"
#include "core/todo_list_icons.h"
#include "features/todos/home/made_ahead.h"

#include <QtCore/QVarLengthArray>
#include <QtGui/QColor>
#include <algorithm>
#include <cstdint>

HomeListModel::HomeListModel(QObject *parent) : QAbstractListModel(parent) {
    // A row count change reaches countChanged through this model's own signals, so forwarded
    // source changes are covered as well.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &HomeListModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &HomeListModel::countChanged);
    connect(AppTheme::instance(), &AppTheme::paletteChanged, this, [this] { emitAllChanged({ListColor}); });
    // An inserted list has no preview entries yet, and followTodo ignores lists it does not know,
    // so a full pass has to take it in.
    connect(this, &QAbstractItemModel::rowsInserted, this, &HomeListModel::refreshPreviews);
}

void HomeListModel::setLists(TodoCategoryListModel *lists) {
    if (lists == m_lists) return;
    beginResetModel();
    // The old source's signals must stop before the new one is set, or its row changes would be
    // announced for rows this model no longer shows.
    for (const QMetaObject::Connection &c : std::as_const(m_listsConnections)) disconnect(c);
    m_listsConnections.clear();
    m_lists = lists;
    if (lists) {
        // The source's row changes, passed on as this model's own (its rows are the same rows).
        using M = QAbstractItemModel;
        // Each "about to" signal is paired with its finishing one, because Qt requires begin and
        // end calls around the moment the rows really change. The source changes its rows between
        // the two, so rowCount() is right at both points.
        m_listsConnections = {
            connect(lists, &M::rowsAboutToBeInserted, this,
                    [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); }),
            connect(lists, &M::rowsInserted, this, [this] { endInsertRows(); }),
            connect(lists, &M::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first, last); }),
            connect(lists, &M::rowsRemoved, this, [this] { endRemoveRows(); }),
            connect(lists, &M::rowsAboutToBeMoved, this,
                    [this](const QModelIndex &, int first, int last, const QModelIndex &, int to) {
                        beginMoveRows({}, first, last, {}, to);
                    }),
            connect(lists, &M::rowsMoved, this, [this] { endMoveRows(); }),
            connect(lists, &M::modelAboutToBeReset, this, [this] { beginResetModel(); }),
            connect(lists, &M::modelReset, this, [this] { endResetModel(); }),
            connect(lists, &M::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); }),
            connect(lists, &M::layoutChanged, this, [this] { emit layoutChanged(); }),
            connect(lists, &M::dataChanged, this,
                    [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                        // The source's indexes belong to the source, so the same rows are named
                        // again with indexes of this model.
                        emit dataChanged(index(from.row()), index(to.row()), roles);
                    }),
            // Gone first (a page's objects are destroyed in any order): no rows.
            connect(lists, &QObject::destroyed, this, [this] {
                beginResetModel();
                // Only the stored handles are dropped; Qt itself removes the connections of a
                // destroyed sender.
                m_listsConnections.clear();
                endResetModel();
            }),
        };
    }
    // The reset has to end before the previews are refreshed, since that may emit dataChanged,
    // which must not happen inside a reset.
    endResetModel();
    refreshPreviews();
    emit listsChanged();
    emit countChanged();
}

void HomeListModel::setTodos(TodoController *todos) {
    if (todos == m_todos) return;
    disconnectTodoRows(m_todosConnections);
    m_todos = todos;
    if (todos) {
        const auto one = [this](const QString &id) { followTodo(id); };
        m_todosConnections = {connect(todos, &TodoController::todoInserted, this, one),
                              connect(todos, &TodoController::todoUpdated, this, one),
                              connect(todos, &TodoController::todoRemoved, this, one),
                              connect(todos, &TodoController::todosReset, this, [this] { refreshPreviews(); })};
    }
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
    // Both the row losing the selection and the one gaining it change, so the role is announced
    // for the whole range instead of searching for the two.
    emitAllChanged({Selected});
    emit selectedIdChanged();
}

void HomeListModel::emitAllChanged(const QList<int> &roles) {
    // Without rows there is no valid first or last index to announce.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0), roles);
}

HomeListModel::PreviewEntry HomeListModel::PreviewEntry::of(const Todo &t) {
    return {TodoController::importanceOf(t.backgroundColorId), t.sortOrder, t.createdAt.microsSinceEpoch(), t.id,
            t.title.trimmed()};
}

// Higher importance comes first, then the lower sort order, then the earlier creation. It must
// match the comparison in previewEntries, apart from the index there; two entries with equal keys
// are not before each other.
bool HomeListModel::PreviewEntry::before(const PreviewEntry &o) const {
    if (importance != o.importance) return importance > o.importance;
    if (sortOrder != o.sortOrder) return sortOrder < o.sortOrder;
    return created < o.created;
}

namespace {

bool isOpen(const Todo &t) {
    return !t.isDeleted() && (t.status == TodoStatus::pending || t.status == TodoStatus::inProgress);
}

// The todo's lists as Todo::membershipCategoryIds() gives them: trimmed, the default for a blank
// first one; `add` may see one twice.
template <typename Add>
void forEachListOf(const Todo &t, Add add) {
    QStringView primary = QStringView(t.categoryId).trimmed();
    if (primary.isEmpty()) primary = kDefaultCategoryId;
    add(primary);
    for (const QString &id : t.categoryIds) add(QStringView(id).trimmed());
}

}  // namespace

HomeListModel::PreviewEntries HomeListModel::previewEntries(const ChunkedTodos &todos, const QSet<QString> &listIds,
                                                            int count) {
    // A todo's place in the controller's view order, taken once per todo: comparing todos
    // directly would read each importance many times over.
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
    // The size is read before the insert, so the lists get slots 0, 1, 2 and so on, matching the
    // buckets in `open`.
    for (const QString &id : listIds) slotOf.insert(QStringView(id), slotOf.size());
    qsizetype i = -1;
    for (const Todo &t : todos) {
        ++i;
        if (!isOpen(t)) continue;
        QVarLengthArray<qsizetype, 4> inLists;
        forEachListOf(t, [&](QStringView id) {
            const auto found = slotOf.constFind(id);
            if (found != slotOf.cend() && !inLists.contains(*found)) inLists.append(*found);
        });
        if (inLists.isEmpty()) continue;
        const Ranked ranked{TodoController::importanceOf(t.backgroundColorId), t.sortOrder,
                            t.createdAt.microsSinceEpoch(), i, &t};
        for (const qsizetype slot : inLists) open[slot].append(ranked);
    }
    PreviewEntries out;
    for (auto it = slotOf.cbegin(); it != slotOf.cend(); ++it) {
        QList<Ranked> &rows = open[it.value()];
        const auto taken = rows.begin() + std::min<qsizetype>(count, rows.size());
        std::partial_sort(rows.begin(), taken, rows.end());
        QList<PreviewEntry> entries;
        for (auto row = rows.begin(); row != taken; ++row) entries.append(PreviewEntry::of(*row->todo));
        out.insert(it.key().toString(), entries);
    }
    return out;
}

QStringList HomeListModel::titlesOf(const QList<PreviewEntry> &entries) {
    QStringList titles;
    for (const PreviewEntry &entry : entries)
        if (!entry.title.isEmpty()) titles.append(entry.title);
    return titles;
}

QHash<QString, QStringList> HomeListModel::previewTitles(const ChunkedTodos &todos, const QSet<QString> &listIds,
                                                         int count) {
    QHash<QString, QStringList> out;
    const PreviewEntries entries = previewEntries(todos, listIds, count);
    // A list without titles gets no key, the same form refreshPreviews gives m_previews.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        if (QStringList titles = titlesOf(*it); !titles.isEmpty()) out.insert(it.key(), titles);
    return out;
}

// Rebuilds ids, entries and titles from scratch. The ids and entries are replaced even when the
// titles turn out the same, since followTodo works on them.
void HomeListModel::refreshPreviews() {
    if (m_building) return;
    QHash<QString, QStringList> next;
    m_previewListIds.clear();
    m_previewEntries.clear();
    if (m_todos && m_lists) {
        QSet<QString> listIds;
        // Private lists too: data() hides theirs, and a list made public shows them at once.
        for (int row = 0; row < m_lists->rowCount(); ++row) listIds.insert(m_lists->rowAt(row).list.id);
        // Previews made ahead for these lists are let go even when this model shows none.
        std::optional<PreviewEntries> ahead = HomePreviewsAhead::take(m_todos->todos(), listIds, m_previewCount);
        if (m_previewCount > 0) {
            // The ids are moved only after take() has compared them, and before the full pass
            // reads them from the member.
            m_previewListIds = std::move(listIds);
            m_previewEntries = ahead ? std::move(*ahead)
                                     : previewEntries(m_todos->todos(), m_previewListIds, m_previewCount);
        }
        for (auto it = m_previewEntries.cbegin(); it != m_previewEntries.cend(); ++it)
            if (QStringList titles = titlesOf(*it); !titles.isEmpty()) next.insert(it.key(), titles);
    }
    // Most of a view's work is spared here: no signal goes out unless some title really changed.
    if (next == m_previews) return;
    m_previews = std::move(next);
    emitAllChanged({PreviewTitles});
}

namespace {
// Keeps what the entries were made for, so that they are used only for the same lists and the same
// count.
struct AheadPreviews {
    QSet<QString> listIds;
    int count = 0;
    HomeListModel::PreviewEntries entries;
};

// Filled on the decoding thread, taken on the UI thread.
MadeAhead<AheadPreviews> &aheadPreviews() {
    static MadeAhead<AheadPreviews> kept;
    return kept;
}
}  // namespace

void HomePreviewsAhead::count(const ChunkedTodos &todos, const QSet<QString> &listIds, int count) {
    aheadPreviews().keep(todos, AheadPreviews{listIds, count, HomeListModel::previewEntries(todos, listIds, count)});
}

std::optional<HomeListModel::PreviewEntries> HomePreviewsAhead::take(const ChunkedTodos &todos,
                                                                     const QSet<QString> &listIds, int count) {
    // Previews made for other lists stay for the model of those.
    std::optional<AheadPreviews> kept =
        aheadPreviews().take(todos, [&](const AheadPreviews &made) { return made.listIds != listIds; });
    // Entries cut to another count would be too few or too many; with none returned,
    // refreshPreviews makes its own.
    if (!kept || kept->count != count) return std::nullopt;
    return std::move(kept->entries);
}

void HomeListModel::followTodo(const QString &id) {
    // m_previewListIds is empty when no previews are shown, so past this point the preview count
    // is above zero.
    if (m_building || !m_todos || m_previewListIds.isEmpty()) return;
    const std::optional<Todo> current = m_todos->todoById(id);
    // The lists the todo may show in now, and those whose previews held it.
    QSet<QString> joined;
    if (current && isOpen(*current))
        forEachListOf(*current, [&](QStringView list) {
            if (const auto found = m_previewListIds.constFind(list.toString()); found != m_previewListIds.cend())
                joined.insert(*found);
        });
    QSet<QString> touched = joined;
    for (auto it = m_previewEntries.cbegin(); it != m_previewEntries.cend(); ++it)
        if (std::any_of(it->cbegin(), it->cend(), [&](const PreviewEntry &e) { return e.id == id; }))
            touched.insert(it.key());
    if (touched.isEmpty()) return;

    QSet<QString> rescan;  // lists whose next todo beyond the kept ones is needed
    for (const QString &list : std::as_const(touched)) {
        QList<PreviewEntry> &kept = m_previewEntries[list];
        const bool wasFull = kept.size() >= m_previewCount;
        const std::optional<PreviewEntry> boundary = wasFull ? std::optional(kept.last()) : std::nullopt;
        const bool held = kept.removeIf([&](const PreviewEntry &e) { return e.id == id; }) > 0;
        if (joined.contains(list)) {
            const PreviewEntry entry = PreviewEntry::of(*current);
            // A tie in view order is settled by the list's order, which only a full pass knows.
            if (std::any_of(kept.cbegin(), kept.cend(), [&](const PreviewEntry &e) { return e.sameKey(entry); })) {
                // The full pass replaces all entries, so the partly patched ones need no undoing
                // and the remaining lists no work.
                refreshPreviews();
                return;
            }
            // Every todo not kept comes after the last one kept.
            const bool within =
                !boundary || entry.before(*boundary) || (boundary->id == id && !boundary->before(entry));
            if (within) {
                const auto at = std::find_if(kept.begin(), kept.end(), [&](const PreviewEntry &e) { return entry.before(e); });
                kept.insert(at, entry);
                if (kept.size() > m_previewCount) kept.removeLast();
            } else if (held) {
                rescan.insert(list);
            }
        } else if (held && wasFull) {
            rescan.insert(list);
        }
    }
    if (!rescan.isEmpty()) {
        // One pass serves all the lists in need, and its results replace their shortened entries.
        const PreviewEntries found = previewEntries(m_todos->todos(), rescan, m_previewCount);
        for (auto it = found.cbegin(); it != found.cend(); ++it) m_previewEntries.insert(it.key(), *it);
    }
    QHash<QString, QStringList> next = m_previews;
    for (const QString &list : std::as_const(touched)) {
        const QStringList titles = titlesOf(m_previewEntries.value(list));
        // Lists without titles are removed, not stored empty, so that the comparison below and the
        // one in refreshPreviews see equal states as equal.
        if (titles.isEmpty())
            next.remove(list);
        else
            next.insert(list, titles);
    }
    if (next == m_previews) return;
    m_previews = std::move(next);
    emitAllChanged({PreviewTitles});
}

int HomeListModel::rowCount(const QModelIndex &parent) const {
    // The model is flat, so a valid parent has no children.
    return parent.isValid() || !m_lists ? 0 : m_lists->rowCount();
}

QVariant HomeListModel::data(const QModelIndex &index, int role) const {
    if (!m_lists || !index.isValid() || index.row() >= m_lists->rowCount()) return {};
    // Roles below IconName are answered by the source, so the roles added here must be numbered
    // above all of the source's.
    if (role < IconName) return m_lists->data(m_lists->index(index.row()), role);
    const TodoCategory &list = m_lists->rowAt(index.row()).list;
    switch (role) {
    case IconName: return TodoListIcons::dataFor(list.iconId).materialName;
    case ListColor:
    case HasColor: {
        // The colour depends on the light or dark theme and is looked up on each read; the
        // constructor announces ListColor again when the palette changes.
        const std::optional<QColor> colour =
            TodoBackgroundColorId::colorForId(list.backgroundColorId, AppTheme::instance()->isDark());
        return role == HasColor ? QVariant(colour.has_value()) : QVariant(colour.value_or(QColor(Qt::transparent)));
    }
    case PreviewTitles: return list.isPrivate() ? QStringList() : m_previews.value(list.id);
    // An empty selection selects nothing, even if a list had an empty id.
    case Selected: return !m_selectedId.isEmpty() && m_selectedId == list.id;
    case ListId: return list.id;
    }
    return {};
}

QHash<int, QByteArray> HomeListModel::roleNames() const {
    // The lists' role names whether or not a source is set yet: a view may read them first.
    static const QHash<int, QByteArray> listNames = TodoCategoryListModel().roleNames();
    QHash<int, QByteArray> names = listNames;
    names.insert(IconName, "iconName");
    names.insert(ListColor, "listColor");
    names.insert(HasColor, "hasColor");
    names.insert(PreviewTitles, "previewTitles");
    names.insert(Selected, "selected");
    names.insert(ListId, "listId");
    return names;
}
