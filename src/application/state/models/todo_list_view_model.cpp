#include "application/state/models/todo_list_view_model.h"

#include "application/state/models/todo_list_model.h"
#include "application/state/private_list_unlocks.h"
#include "application/state/recently_updated_groups.h"
#include "application/state/settings_controller.h"
#include "core/clock.h"

TodoListViewModel::TodoListViewModel(QObject *parent) : QSortFilterProxyModel(parent) {
    // Lets the proxy filter and sort again when source rows change, without a call to refresh().
    setDynamicSortFilter(true);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, signal, this, &TodoListViewModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &TodoListViewModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &TodoListViewModel::countChanged);
    connect(PrivateListUnlocks::instance(), &PrivateListUnlocks::changed, this, [this] {
        // A single list never gets hiddenCategoryIds, so unlocking a private list cannot change
        // its rows.
        if (m_kind != Kind::list) refresh();
    });
}

void TodoListViewModel::setSource(TodoListModel *source) {
    if (source == m_source) return;
    m_source = source;
    setSourceModel(source);
    refresh();
    // QSortFilterProxyModel keeps the source order until a sort column is chosen, so without this
    // call lessThan() would not be used. It comes after refresh(), so the ranks use the new m_now.
    sort(0);
    emit sourceChanged();
}

void TodoListViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    // Only a change of the lists or of the window touches the rows.
    m_settingsFollower.follow(
        settings, {&SettingsController::categoriesChanged, &SettingsController::recentlyUpdatedWindowMinutesChanged},
        this, [this] {
            // Copies are taken first because readSettings() overwrites the members. A category
            // change that leaves all three values equal, such as a new list name, then causes no
            // refiltering.
            const QSet<QString> ids = m_listIds;
            const QSet<QString> locked = m_lockedListIds;
            const int window = m_windowMinutes;
            readSettings();
            if (ids != m_listIds || locked != m_lockedListIds || window != m_windowMinutes) refresh();
        });
    refresh();
    emit settingsChanged();
}

void TodoListViewModel::setTarget(const QString &target) {
    if (target == m_target) return;
    m_target = target;
    refresh();
    emit targetChanged();
}

void TodoListViewModel::setCompleted(bool completed) {
    if (completed == m_completed) return;
    m_completed = completed;
    refresh();
    emit completedChanged();
}

void TodoListViewModel::readSettings() {
    m_listIds.clear();
    m_lockedListIds.clear();
    // The window falls back to 120 minutes, and both id sets stay empty, when there are no
    // settings.
    m_windowMinutes = 120;
    if (!m_settings) return;
    for (const QString &id : TodoCategoryListX::ids(m_settings->categories())) m_listIds.insert(id);
    m_lockedListIds = PrivateListUnlocks::instance()->lockedListIds(m_settings->categories());
    m_windowMinutes = m_settings->recentlyUpdatedWindowMinutes();
}

void TodoListViewModel::refresh() {
    readSettings();
    // Starts from an empty filter so that no condition of the former target survives.
    m_filter = {};
    if (m_target.isEmpty()) {
        m_kind = Kind::all;
    } else if (m_target.startsWith(u"cat:")) {
        // A list target without an id names no list.
        m_kind = m_target.size() > 4 ? Kind::list : Kind::none;
        // Drops the four characters of the prefix: "cat:42" gives "42", while a bare "cat:" has
        // size 4 and was set to Kind::none above.
        m_filter.categoryId = m_target.mid(4);
    } else if (m_target == u"tobbin") {
        m_kind = Kind::tobbin;
        m_filter.isTobbinTask = true;
    } else if (m_target == u"orphan") {
        m_kind = Kind::orphan;
        m_filter.orphanOutsideCategoryIds = m_listIds;
    } else if (m_target == u"today") {
        m_kind = Kind::today;
        m_filter.onlyToday = true;
    } else if (m_target == u"important") {
        m_kind = Kind::important;
        m_filter.minImportance = 5;
    } else if (m_target == u"recentlyUpdated") {
        // No filter field is set, since filterAcceptsRow() decides this kind through recentRank().
        m_kind = Kind::recentlyUpdated;
    } else {
        // An unknown target shows no rows, unlike the empty target, which shows all.
        m_kind = Kind::none;
    }
    // A locked private list's todos show in that list alone.
    if (m_kind != Kind::list && m_kind != Kind::none && !m_lockedListIds.isEmpty())
        m_filter.hiddenCategoryIds = m_lockedListIds;
    // The controller's own time is preferred; the system clock only serves while there is no
    // source or controller.
    const TodoController *controller = m_source ? m_source->controller() : nullptr;
    m_now = controller ? controller->now() : Clock::system()->now();
    // Has to come last, as it makes the proxy evaluate rows against the kind, filter and time set
    // above.
    invalidate();
}

// Takes an index of the source model, not of this proxy, and needs m_source to be set.
const Todo &TodoListViewModel::todoAt(const QModelIndex &sourceIndex) const {
    return m_source->todoAt(sourceIndex.row());
}

// 0 created, 1 updated, 2 completed within the window; -1 outside it.
int TodoListViewModel::recentRank(const Todo &todo) const {
    // The cast comes before the multiplication because the default window of 120 minutes is
    // 7,200,000,000 microseconds, more than a 32-bit int holds.
    const Instant cutoff = m_now.addMicros(-std::int64_t(m_windowMinutes) * 60'000'000);
    switch (RecentlyUpdatedGroups::kindOf(todo, cutoff)) {
    case RecentlyUpdatedGroups::Kind::created: return 0;
    case RecentlyUpdatedGroups::Kind::updated: return 1;
    case RecentlyUpdatedGroups::Kind::completed: return 2;
    case RecentlyUpdatedGroups::Kind::none: break;
    }
    return -1;
}

bool TodoListViewModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const {
    if (!m_source || m_kind == Kind::none) return false;
    const TodoController *controller = m_source->controller();
    if (!controller) return false;
    const Todo &todo = m_source->todoAt(sourceRow);
    // This kind does not go through passesFilter(), so hidden lists and the completed switch are
    // checked here.
    if (m_kind == Kind::recentlyUpdated)
        return recentRank(todo) >= 0 &&
               !(m_filter.hiddenCategoryIds && TodoController::belongsToAnyOf(todo, *m_filter.hiddenCategoryIds)) &&
               (todo.status == TodoStatus::completed) == m_completed;
    return controller->passesFilter(todo, m_filter, m_completed, m_now);
}

bool TodoListViewModel::lessThan(const QModelIndex &left, const QModelIndex &right) const {
    const Todo &a = todoAt(left);
    const Todo &b = todoAt(right);
    if (m_kind == Kind::recentlyUpdated) {
        const int ra = recentRank(a);
        const int rb = recentRank(b);
        if (ra != rb) return ra < rb;
    }
    // Asking in both directions tells a real order from a tie, which the source row then settles.
    if (TodoController::precedesInView(a, b)) return true;
    if (TodoController::precedesInView(b, a)) return false;
    return left.row() < right.row();  // the controller's order, as the stable sort keeps it
}

QStringList TodoListViewModel::ids() const {
    QStringList out;
    out.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row) out.append(idAt(row));
    return out;
}

QString TodoListViewModel::idAt(int row) const {
    if (row < 0 || row >= rowCount() || !m_source) return {};
    // The row counts shown rows, so it is mapped back to the source before the lookup; a row out
    // of range gives an empty string.
    return m_source->todoAt(mapToSource(index(row, 0)).row()).id;
}
