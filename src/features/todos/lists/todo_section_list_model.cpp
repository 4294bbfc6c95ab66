#include "features/todos/lists/todo_section_list_model.h"

#include "application/state/private_list_unlocks.h"
#include "application/state/todo_list_filter.h"
#include "core/app_theme.h"
#include "features/todos/lists/todo_row_kind.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

namespace {
const QString kSectionPrefix = QStringLiteral("section:");
}  // namespace

TodoSectionListModel::TodoSectionListModel(QObject *parent) : ListModelBase(parent) {
    // Unlocking a list changes what filterFor() lets through, so the sections have to be read
    // again, not just redrawn.
    connect(PrivateListUnlocks::instance(), &PrivateListUnlocks::changed, this, &TodoSectionListModel::refresh);
    // Titles and tooltips are read when a row is drawn: a new language redraws every row.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, [this] {
        // The rebuild alone would not redraw the texts: they are no part of a Row, so rows in the
        // old and the new language compare equal.
        refresh();
        refreshCards();
    });
    connect(AppTheme::instance(), &AppTheme::paletteChanged, this, &TodoSectionListModel::refreshCards);
    connect(AppTheme::instance(), &AppTheme::fontChanged, this, &TodoSectionListModel::refreshCards);
}

// Names no roles, which tells views that every role of these rows may have changed. An empty list
// is skipped because its last index would be -1.
void TodoSectionListModel::refreshCards() {
    if (!m_rows.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1));
}

void TodoSectionListModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settings = settings;
    // The switch only affects the cards' values, not which rows exist, so following it needs a
    // redraw and no rebuild.
    m_settingsFollower.follow(settings, {&SettingsController::expandTodoSubtasksChanged}, this,
                              [this] { refreshCards(); });
    refreshCards();
    emit settingsChanged();
}

void TodoSectionListModel::setWorkers(TobbinWorkersController *workers) {
    if (workers == m_workers) return;
    m_workers = workers;
    m_workersFollower.follow<TobbinWorkersController>(workers, {&TobbinWorkersController::tobbinWorkersChanged}, this,
                                                      [this] { refreshCards(); });
    refreshCards();
    emit workersChanged();
}

void TodoSectionListModel::setCanSteer(bool can) {
    if (can == m_canSteer) return;
    m_canSteer = can;
    refreshCards();
    emit cardActionsChanged();
}

void TodoSectionListModel::setCanInterrupt(bool can) {
    if (can == m_canInterrupt) return;
    m_canInterrupt = can;
    refreshCards();
    emit cardActionsChanged();
}

// Made anew for each card value asked for, so it needs no invalidation. A controller that is not
// set counts as no lists, subtasks not expanded or no workers.
TodoCardRules::CardContext TodoSectionListModel::cardContext() const {
    return {texts(),
            m_listStore ? m_listStore->categories() : QList<TodoCategory>(),
            m_todos,
            m_settings && m_settings->expandTodoSubtasks(),
            m_workers && !m_workers->tobbinWorkers().isEmpty(),
            m_canSteer,
            m_canInterrupt,
            AppTheme::instance()->fontScale()};
}

void TodoSectionListModel::setTodos(TodoController *todos) {
    if (!followRows(
            m_todos, todos, m_todosConnections, [this](const QString &) { refresh(); }, [this] { refresh(); }))
        return;
    refresh();
    emit todosChanged();
}

void TodoSectionListModel::setLists(ListsController *lists) {
    if (lists == m_listStore) return;
    m_listStore = lists;
    // Lists feed filterFor() as well as the cards, so a change to them rebuilds the rows instead
    // of only redrawing them.
    m_listsFollower.follow(lists, {&ListsController::categoriesChanged}, this, [this] { refresh(); });
    refresh();
    emit listsChanged();
}

const AppLocalizations &TodoSectionListModel::texts() { return LocalizationState::instance()->current(); }

// The locked ids are worked out at each call, so a filter made before an unlock does not know of
// it: ask again rather than keep one.
TodoViewFilter TodoSectionListModel::filterFor(const std::optional<TodoListTarget> &target) const {
    const QList<TodoCategory> lists = m_listStore ? m_listStore->categories() : QList<TodoCategory>();
    return todoListFilter(target, lists, PrivateListUnlocks::instance()->lockedListIds(lists));
}

// Takes over the copies first and points into them afterwards. The pointers stay good when the
// section is moved, because a moved QList hands over its storage; as_const keeps the loop from
// detaching it.
TodoSectionListModel::SectionTodos TodoSectionListModel::SectionTodos::holding(const QString &key,
                                                                              QList<Todo> todos) {
    SectionTodos section{key, {}, std::move(todos)};
    section.todos.reserve(section.held.size());
    for (const Todo &todo : std::as_const(section.held)) section.todos.append(&todo);
    return section;
}

// From here to componentComplete() the setters still store and signal, but rebuild() returns at
// once. A model on which classBegin() is not called rebuilds at each setter.
void TodoSectionListModel::classBegin() { m_inputsPending = true; }

void TodoSectionListModel::componentComplete() {
    // Has to be cleared before the refresh, which would otherwise do nothing. m_firstRead is set
    // for this one rebuild only and lets it take the rows whole.
    m_inputsPending = false;
    m_firstRead = true;
    refresh();
    m_firstRead = false;
}

// Gives the same pointer for the same key each time, which Row's comparison relies on. A std::map
// does not move its entries on insertion, and none are erased, so rows can hold the pointers for
// as long as the model lives.
const TodoSectionListModel::SectionName *TodoSectionListModel::sectionNamed(const QString &key) {
    auto it = m_sectionNames.find(key);
    if (it == m_sectionNames.end()) it = m_sectionNames.emplace(key, SectionName{key, kSectionPrefix + key}).first;
    return &it->second;
}

void TodoSectionListModel::rebuild(bool byPlace) {
    if (m_inputsPending) return;
    QList<Row> next;
    int total = 0;
    const bool headers = showsHeaders();
    // Read before the sections, whose pointers into the controller's list it keeps valid.
    const ChunkedTodos read = m_todos ? m_todos->todos() : ChunkedTodos();
    const QList<SectionTodos> shown = m_todos ? sections() : QList<SectionTodos>();
    qsizetype rows = 0;
    for (const SectionTodos &section : shown) rows += section.todos.size() + 1;
    next.reserve(rows);
    for (const SectionTodos &section : shown) {
        if (section.todos.isEmpty()) continue;
        total += static_cast<int>(section.todos.size());
        // Without headers a fold is ignored, since there would be no row left to open the section
        // with.
        const bool collapsed = headers && m_collapsed.contains(section.key);
        const SectionName *name = sectionNamed(section.key);
        if (headers)
            next.append(Row{.section = name,
                            .count = static_cast<int>(section.todos.size()),
                            .collapsed = collapsed});
        if (collapsed) continue;
        bool seenCompleted = false;
        for (const Todo *todo : section.todos) {
            const bool completed = todo->status == TodoStatus::completed;
            // Marks one row per section at most, and only without headers: open, completed,
            // completed gives false, true, false.
            const bool first = !headers && !seenCompleted && completed;
            seenCompleted = seenCompleted || completed;
            next.append(Row{.todo = todo, .section = name, .extra = extraOf(*todo), .firstCompleted = first});
        }
    }
    const auto idOf = [](const Row &row) -> const QString & { return row.id(); };
    const IncomingIds ids = todosDistinct() ? IncomingIds::Unique : IncomingIds::MayRepeat;
    // The first read has no earlier rows to compare with, so it replaces the list in one go.
    // Changing by place is kept for distinct ids; with possible repeats even refreshByPlace()
    // falls back to matching by id. `next` must still be whole afterwards, because the loop below
    // reads it.
    if (m_firstRead && m_rows.isEmpty())
        resetRows(m_rows, next, idOf, ids);
    else if (byPlace && ids == IncomingIds::Unique)
        replaceRowsByPlace(m_rows, next, std::equal_to<Row>());
    else
        applyRows(m_rows, next, idOf, std::equal_to<Row>(), ids);
    // Rows that show alike kept their todo from the last read: point them at this one's before the
    // last read goes. The rows are `next` in order, less any repeated id. Rows that point there
    // already (all of them when the rows were taken whole) are left as they are, not copied.
    for (qsizetype i = 0, j = 0; i < m_rows.size() && j < next.size(); ++j) {
        const Row &row = m_rows.at(i);
        // Skips a repeated id that was left out of m_rows: with next a, b, a, c and rows a, b, c,
        // the second a is passed over and c meets c.
        if (row.id() != next.at(j).id()) continue;
        if (row.todo != next.at(j).todo) m_rows[i].todo = next.at(j).todo;
        ++i;
    }
    m_shown = read;
    m_held.clear();
    for (const SectionTodos &section : shown)
        if (!section.held.isEmpty()) m_held.append(section.held);
    if (total != m_todoCount) {
        m_todoCount = total;
        emit todoCountChanged();
    }
}

int TodoSectionListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TodoSectionListModel::data(const QModelIndex &index, int role) const {
    // Turns away child indexes and rows out of range, so the lookup below needs no check of its
    // own.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case RowId: return row.id();
    case RowKind:
        return int(!row.todo                                    ? TodoRowKind::Header
                   : row.todo->status == TodoStatus::completed ? TodoRowKind::Done
                                                               : TodoRowKind::Todo);
    case Section: return row.section->key;
    case SectionTitle: return sectionTitle(row.section->key);
    case SectionCount: return row.count;
    case Collapsed: return row.collapsed;
    case CollapseToolTip:
        return texts().text(row.collapsed ? QStringLiteral("groupExpand") : QStringLiteral("groupCollapse"));
    case FirstCompleted: return row.firstCompleted;
    default: break;
    }
    if (!row.todo) return {};
    if (role == Dimmed) return row.todo->status == TodoStatus::completed;
    if (role == NewBadgeVisible) return m_todos && m_todos->isNewBadgeVisible(*row.todo);
    // Extra values are stored by role name, so the number is turned back into its name first. An
    // unknown role finds no name and gives an empty value.
    if (role >= ExtraRoles) return row.extra.value(QString::fromUtf8(extraRoleNames().value(role)));
    using TodoCardRules::CardValue;
    switch (role) {
    case TodoId: return row.todo->id;
    case CardHeight: return TodoCardRules::cardValue(CardValue::cardHeight, *row.todo, cardContext());
    case MainRowHeight: return TodoCardRules::cardValue(CardValue::mainRowHeight, *row.todo, cardContext());
    case MetaListName: return TodoCardRules::cardValue(CardValue::metaListName, *row.todo, cardContext());
    case MetaStage: return TodoCardRules::cardValue(CardValue::metaStage, *row.todo, cardContext());
    case MetaTail: return TodoCardRules::cardValue(CardValue::metaTail, *row.todo, cardContext());
    case ShowNewBadge: return TodoCardRules::cardValue(CardValue::showNewBadge, *row.todo, cardContext());
    case NewBadgeRemainingMs: return TodoCardRules::cardValue(CardValue::newBadgeRemainingMs, *row.todo, cardContext());
    case CardColor: return TodoCardRules::cardValue(CardValue::cardColor, *row.todo, cardContext());
    case MenuEntries: return TodoCardRules::cardValue(CardValue::menuEntries, *row.todo, cardContext());
    default: break;
    }
    return TodoRoles::data(*row.todo, role);
}

QHash<int, QByteArray> TodoSectionListModel::roleNames() const {
    QHash<int, QByteArray> names = TodoRoles::names();
    names.insert(QHash<int, QByteArray>{{NewBadgeVisible, "newBadgeVisible"},
                                        {RowId, "rowId"},
                                        {RowKind, "rowKind"},
                                        {Section, "sectionKey"},
                                        {SectionTitle, "sectionTitle"},
                                        {SectionCount, "sectionCount"},
                                        {Collapsed, "collapsed"},
                                        {CollapseToolTip, "collapseToolTip"},
                                        {Dimmed, "dimmed"},
                                        {FirstCompleted, "firstCompleted"},
                                        {TodoId, "todoId"},
                                        {CardHeight, "cardHeight"},
                                        {MainRowHeight, "mainRowHeight"},
                                        {MetaListName, "metaListName"},
                                        {MetaStage, "metaStage"},
                                        {MetaTail, "metaTail"},
                                        {ShowNewBadge, "showNewBadge"},
                                        {NewBadgeRemainingMs, "newBadgeRemainingMs"},
                                        {CardColor, "cardColor"},
                                        {MenuEntries, "menuEntries"}});
    names.insert(extraRoleNames());
    return names;
}

void TodoSectionListModel::toggleSection(const QString &key) {
    // remove() returns false when the key was not folded, and then it is folded. The key stays in
    // the set while its section is empty, so a section that comes back is still folded.
    if (!m_collapsed.remove(key)) m_collapsed.insert(key);
    refresh();
}

QStringList TodoSectionListModel::sectionKeys() const {
    QStringList out;
    for (const Row &row : m_rows)
        if (out.isEmpty() || out.constLast() != row.section->key) out.append(row.section->key);
    return out;
}

QStringList TodoSectionListModel::todoIds() const {
    QStringList out;
    for (const Row &row : m_rows)
        if (row.todo) out.append(row.id());
    return out;
}
