#include "features/todos/calendar/calendar_sheet_view_model.h"

#include "application/state/todo_rows_connection.h"

#include "application/state/private_list_unlocks.h"
#include "application/state/lists_controller.h"
#include "application/state/todo_controller.h"
#include "application/state/todo_list_filter.h"
#include "domain/todo/daily_report.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

namespace {

using l10n::texts;

// Plain digits without locale grouping, so a year reads 2026 and never 2,026.
QString number(int value) { return QString::number(value); }

}  // namespace

// ---- CalendarCellModel ---------------------------------------------------------------------------

int CalendarCellModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent would be a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_cells.size());
}

QVariant CalendarCellModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_cells.size()) return {};
    const Cell &cell = m_cells.at(index.row());
    switch (role) {
    // This key is for QML; setCells matches cells by the ISO date instead.
    case KeyRole: return TodoCalendarSheetViewModel::cellKey(cell.date);
    case YearRole: return cell.date.year();
    case MonthRole: return cell.date.month();
    case DayRole: return cell.date.day();
    case InMonthRole: return cell.inMonth;
    case IsTodayRole: return cell.isToday;
    case IsSelectedRole: return cell.isSelected;
    case SelectableRole: return cell.selectable;
    case DotCountRole: return cell.dotCount;
    default: return {};
    }
}

QHash<int, QByteArray> CalendarCellModel::roleNames() const {
    return {{KeyRole, "key"},
            {YearRole, "year"},
            {MonthRole, "month"},
            {DayRole, "day"},
            {InMonthRole, "inMonth"},
            {IsTodayRole, "isToday"},
            {IsSelectedRole, "isSelected"},
            {SelectableRole, "selectable"},
            {DotCountRole, "dotCount"}};
}

void CalendarCellModel::setCells(const QList<Cell> &cells) {
    // The date identifies a cell, which works because monthCells yields no date twice. The second
    // function compares whole cells, so a moved selection or a new dot count shows up as a
    // difference under the same key.
    applyRows(
        m_cells, cells, [](const Cell &c) { return c.date.toString(Qt::ISODate); },
        [](const Cell &a, const Cell &b) { return a == b; });
}

// ---- CalendarTodoModel ---------------------------------------------------------------------------

int CalendarTodoModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant CalendarTodoModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case IdRole: return row.id;
    case TitleRole: return row.title;
    case CompletedRole: return row.completed;
    case DetailRole: return row.detail;
    default: return {};
    }
}

QHash<int, QByteArray> CalendarTodoModel::roleNames() const {
    return {{IdRole, "todoId"}, {TitleRole, "title"}, {CompletedRole, "completed"}, {DetailRole, "detail"}};
}

void CalendarTodoModel::setRows(const QList<Row> &rows) {
    applyRows(
        m_rows, rows, [](const Row &r) { return r.id; }, [](const Row &a, const Row &b) { return a == b; });
}

// The ids come in the order of the rows shown, for the current tab and day only.
QStringList CalendarTodoModel::ids() const {
    QStringList out;
    for (const Row &row : m_rows) out.append(row.id);
    return out;
}

// ---- TodoCalendarSheetViewModel --------------------------------------------------------------------

TodoCalendarSheetViewModel::TodoCalendarSheetViewModel(QObject *parent) : QObject(parent) {
    // Row details contain translated list and status names, so a language change needs a full
    // refresh and not just new headings.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &TodoCalendarSheetViewModel::refresh);
    connect(PrivateListUnlocks::instance(), &PrivateListUnlocks::changed, this, &TodoCalendarSheetViewModel::refresh);
}

void TodoCalendarSheetViewModel::setTodoController(TodoController *todos) {
    if (todos == m_todos) return;
    // The old connections go first; otherwise the previous controller would keep triggering
    // refreshes of a sheet that no longer reads it.
    disconnectTodoRows(m_todosConnections);
    m_todos = todos;
    if (todos) {
        m_todosConnections = connectTodoRows(todos, this, [this] { refresh(); });
        // Only the first controller sets the day, taken from its own clock. A later one keeps the
        // current selection and month. startOn already refreshes and emits inputsChanged, hence
        // the early return.
        if (!m_today.isValid()) {
            startOn(localDateOf(todos->now()));
            return;
        }
    }
    refresh();
    emit inputsChanged();
}

void TodoCalendarSheetViewModel::setLists(ListsController *lists) {
    if (lists == m_listStore) return;
    m_listsFollower.stop();
    // The new store must be in place before refresh, which reads the categories through this
    // member.
    m_listStore = lists;
    m_listsFollower.follow(lists, {&ListsController::categoriesChanged}, this, &TodoCalendarSheetViewModel::refresh);
    refresh();
    emit inputsChanged();
}

void TodoCalendarSheetViewModel::startOn(const QDate &today) {
    m_today = today;
    m_selected = today;
    // The visible month is kept as its 1st day; canGoPrev, canGoNext and canGoToday compare it on
    // that basis.
    m_visibleMonth = QDate(today.year(), today.month(), 1);
    emit selectionChanged();
    refresh();
    emit inputsChanged();
}

// Going to the 1st also keeps the result valid for a leap day: 2028-02-29 gives 2023-02-01. For
// 2026-03-07 the range runs from 2021-03-01 to 2031-12-31.
QDate TodoCalendarSheetViewModel::firstDateFor(const QDate &today) { return QDate(today.year() - 5, today.month(), 1); }

QDate TodoCalendarSheetViewModel::lastDateFor(const QDate &today) { return QDate(today.year() + 5, 12, 31); }

bool TodoCalendarSheetViewModel::canGoPrev() const {
    if (!m_visibleMonth.isValid()) return false;
    // Both sides are the 1st of a month. With a first date of 2021-03-01, April 2021 can still go
    // back and March 2021 cannot.
    return m_visibleMonth.addMonths(-1) >= firstDate();
}

bool TodoCalendarSheetViewModel::canGoNext() const {
    if (!m_visibleMonth.isValid()) return false;
    const QDate last = lastDate();
    return m_visibleMonth.addMonths(1) <= QDate(last.year(), last.month(), 1);
}

bool TodoCalendarSheetViewModel::canGoToday() const {
    if (!m_today.isValid()) return false;
    return m_selected != m_today || m_visibleMonth != QDate(m_today.year(), m_today.month(), 1);
}

void TodoCalendarSheetViewModel::shiftMonth(int months) {
    if (months == 0 || (months < 0 && !canGoPrev()) || (months > 0 && !canGoNext())) return;
    // The selected day stays as it is, so it may lie outside the month shown, and the rows below
    // the grid remain those of that day.
    moveTo(m_selected, m_visibleMonth.addMonths(months));
}

void TodoCalendarSheetViewModel::goToday() {
    if (canGoToday()) selectDay(m_today.year(), m_today.month(), m_today.day());
}

void TodoCalendarSheetViewModel::selectDay(int year, int month, int day) {
    QDate date(year, month, day);
    // Impossible dates such as 30 February are ignored. Without a valid today there are no bounds
    // to clamp to.
    if (!date.isValid() || !m_today.isValid()) return;
    date = std::clamp(date, firstDate(), lastDate());
    // The month follows the clamped date, so choosing a neighbouring month's day in the grid also
    // turns the page. With today 2026-03-07, choosing 2021-02-27 selects 2021-03-01 and shows
    // March 2021.
    moveTo(date, QDate(date.year(), date.month(), 1));
}

void TodoCalendarSheetViewModel::moveTo(const QDate &selected, const QDate &month) {
    // Choosing the same day in the same month again emits nothing and rebuilds nothing.
    if (selected == m_selected && month == m_visibleMonth) return;
    m_selected = selected;
    m_visibleMonth = month;
    // Both members are set before the signal, because bindings on canGoPrev, canGoNext and
    // canGoToday read them at once.
    emit selectionChanged();
    refresh();
}

void TodoCalendarSheetViewModel::setTab(int tab) {
    // Out-of-range values land on the nearest tab: -1 becomes 0 and 5 becomes 2.
    tab = std::clamp(tab, 0, 2);
    if (tab == m_tab) return;
    m_tab = tab;
    emit tabChanged();
    // The grid does not depend on the tab, so only the rows are rebuilt. textsChanged still has to
    // follow, because emptyText differs by tab.
    refreshRows();
    emit textsChanged();
}

QList<QDate> TodoCalendarSheetViewModel::monthCells(const QDate &month) {
    const QDate first(month.year(), month.month(), 1);
    const int leading = first.dayOfWeek() - 1;
    // Rounds up to whole weeks. March 2026 starts on a Sunday: leading is 6, and (6 + 31 + 6) / 7
    // * 7 gives 42 cells from 23 February. February 2027 starts on a Monday and needs just 28.
    const int count = (leading + first.daysInMonth() + 6) / 7 * 7;
    QList<QDate> cells;
    cells.reserve(count);
    // Calendar dates, not times: every date appears once, also across clock changes.
    const QDate start = first.addDays(-leading);
    for (int i = 0; i < count; ++i) cells.append(start.addDays(i));
    return cells;
}

QHash<QDate, QList<Todo>> TodoCalendarSheetViewModel::todosByDay(const QList<Todo> &scheduled) {
    QHash<QDate, QList<Todo>> byDay;
    for (const Todo &todo : scheduled) {
        if (!todo.plannedDate) continue;
        // The planned date's own fields: a date-only plan is midnight in its own zone.
        const Instant::Fields f = todo.plannedDate->fields();
        byDay[QDate(f.year, f.month, f.day)].append(todo);
    }
    return byDay;
}

QString TodoCalendarSheetViewModel::cellKey(const QDate &date) {
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString TodoCalendarSheetViewModel::monthTitleText(const QDate &month, const AppLocalizations &l10n) {
    return l10n.text(QStringLiteral("calendarMonthTitle"), {{QStringLiteral("year"), number(month.year())},
                                                            {QStringLiteral("month"), number(month.month())}});
}

QString TodoCalendarSheetViewModel::calendarDateText(const QDate &date, const QDate &today,
                                                     const AppLocalizations &l10n) {
    // The year is compared with the sheet's today, not with the month shown.
    const bool sameYear = date.year() == today.year();
    return l10n.text(sameYear ? QStringLiteral("calendarDateSameYear") : QStringLiteral("calendarDateOtherYear"),
                     {{QStringLiteral("year"), number(date.year())},
                      {QStringLiteral("month"), number(date.month())},
                      {QStringLiteral("day"), number(date.day())}});
}

QString TodoCalendarSheetViewModel::dayHeadingText(const QDate &date, const QDate &today,
                                                   const AppLocalizations &l10n) {
    const QString weekday = weekdayName(date.dayOfWeek(), l10n);
    // No separator is added here, unlike the line below; any spacing before the weekday has to be
    // part of the translated heading.
    if (date == today) return l10n.text(QStringLiteral("calendarTodayHeading")) + weekday;
    return calendarDateText(date, today, l10n) + QStringLiteral(" · ") + weekday;
}

QString TodoCalendarSheetViewModel::weekdayName(int weekday, const AppLocalizations &l10n) {
    // The number becomes part of the text key, as in calendarWeekday3 for Wednesday. The check
    // keeps out keys beyond the seven, including the 0 that QDate returns for an invalid date.
    if (weekday < 1 || weekday > 7) return {};
    return l10n.text(QStringLiteral("calendarWeekday") + number(weekday));
}

QString TodoCalendarSheetViewModel::weekdayShortLabel(int weekday, const AppLocalizations &l10n) {
    if (weekday < 1 || weekday > 7) return {};
    return l10n.text(QStringLiteral("calendarWeekdayShort") + number(weekday));
}

QString TodoCalendarSheetViewModel::todoStatusLabel(TodoStatus status, const AppLocalizations &l10n) {
    switch (status) {
    case TodoStatus::pending: return l10n.text(QStringLiteral("calendarStatusPending"));
    case TodoStatus::inProgress: return l10n.text(QStringLiteral("calendarStatusInProgress"));
    case TodoStatus::completed: return l10n.text(QStringLiteral("calendarStatusCompleted"));
    case TodoStatus::archived: return l10n.text(QStringLiteral("calendarStatusArchived"));
    }
    return {};
}

QString TodoCalendarSheetViewModel::monthTitle() const {
    return m_visibleMonth.isValid() ? monthTitleText(m_visibleMonth, texts()) : QString();
}

QString TodoCalendarSheetViewModel::dayHeading() const {
    return m_selected.isValid() ? dayHeadingText(m_selected, m_today, texts()) : QString();
}

QStringList TodoCalendarSheetViewModel::weekdayLabels() const {
    QStringList labels;
    for (int weekday = 1; weekday <= 7; ++weekday) labels.append(weekdayShortLabel(weekday, texts()));
    return labels;
}

QStringList TodoCalendarSheetViewModel::tabTitles() const {
    const bool today = m_selected.isValid() && m_selected == m_today;
    // The suffix extends the text key, not the title, so every tab needs two texts, such as
    // calendarTabPlanned and calendarTabPlannedToday.
    const QString suffix = today ? QStringLiteral("Today") : QString();
    return {texts().text(QStringLiteral("calendarTabPlanned") + suffix),
            texts().text(QStringLiteral("calendarTabCreated") + suffix),
            texts().text(QStringLiteral("calendarTabCompleted") + suffix)};
}

QString TodoCalendarSheetViewModel::emptyText() const {
    switch (m_tab) {
    case 1: return texts().text(QStringLiteral("calendarEmptyCreated"));
    case 2: return texts().text(QStringLiteral("calendarEmptyCompleted"));
    default:
        return texts().text(QStringLiteral("calendarEmptyPlanned1")) + QLatin1Char('\n') +
               texts().text(QStringLiteral("calendarEmptyPlanned2"));
    }
}

QList<Todo> TodoCalendarSheetViewModel::visibleTodos(const QList<Todo> &todos) const {
    // Uses the m_lists copy, so that copy must be current before this is called; refresh sees to
    // it.
    const TodoViewFilter filter =
        todoListFilter(std::nullopt, m_lists, PrivateListUnlocks::instance()->lockedListIds(m_lists));
    QList<Todo> out = todos;
    if (filter.hiddenCategoryIds) out.removeIf([&](const Todo &todo) { return todoListFilterHidesLists(filter, todo); });
    return out;
}

QList<Todo> TodoCalendarSheetViewModel::tabTodos() const {
    if (!m_todos || !m_selected.isValid()) return {};
    if (m_tab == 0) return m_byDay.value(m_selected);
    const DailyReportGroups groups = dailyReportGroups(m_selected, visibleTodos(m_todos->todos().toList()));
    return m_tab == 1 ? groups.created : groups.completed;
}

void TodoCalendarSheetViewModel::refresh() {
    // The order matters: visibleTodos needs m_lists, and both the cells and the planned rows need
    // m_byDay. A missing or destroyed controller leaves its part empty.
    m_lists = m_listStore ? m_listStore->categories() : QList<TodoCategory>();
    m_byDay = m_todos ? todosByDay(visibleTodos(m_todos->scheduledTodos())) : QHash<QDate, QList<Todo>>();
    refreshCells();
    refreshRows();
    emit textsChanged();
}

void TodoCalendarSheetViewModel::refreshCells() {
    QList<CalendarCellModel::Cell> cells;
    if (m_visibleMonth.isValid()) {
        const QDate first = firstDate();
        const QDate last = lastDate();
        for (const QDate &date : monthCells(m_visibleMonth)) {
            CalendarCellModel::Cell cell;
            cell.date = date;
            // Comparing the month number is enough, since at most 42 days never reach the same
            // month of another year.
            cell.inMonth = date.month() == m_visibleMonth.month();
            cell.isToday = date == m_today;
            cell.isSelected = date == m_selected;
            // Days beyond the range still fill the grid but cannot be chosen: with the last date
            // 2031-12-31, the December 2031 page ends with four such days of January 2032.
            cell.selectable = date >= first && date <= last;
            cell.dotCount = static_cast<int>(std::min<qsizetype>(3, m_byDay.value(date).size()));
            cells.append(cell);
        }
    }
    m_cells.setCells(cells);
}

void TodoCalendarSheetViewModel::refreshRows() {
    QList<CalendarTodoModel::Row> rows;
    for (const Todo &todo : tabTodos()) {
        const bool completed = todo.status == TodoStatus::completed;
        rows.append({todo.id, todo.title, completed,
                     TodoCategoryListX::displayNameForId(m_lists, todo.categoryId, texts()) + QStringLiteral(" · ") +
                         todoStatusLabel(todo.status, texts())});
    }
    m_rows.setRows(rows);
}
