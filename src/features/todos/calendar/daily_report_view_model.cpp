#include "features/todos/calendar/daily_report_view_model.h"

#include "application/state/todo_rows_connection.h"

#include "application/state/private_list_unlocks.h"
#include "application/state/lists_controller.h"
#include "application/state/todo_controller.h"
#include "application/state/todo_list_filter.h"
#include "features/todos/calendar/calendar_sheet_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace {

using l10n::texts;

// A todo's list that is gone: the filter offers such lists together as "Other".
bool isOrphanListId(const QList<TodoCategory> &lists, const QString &id) {
    // The built-in list's id is no orphan even when no list carries it, so it keeps an option of
    // its own.
    return id != kDefaultCategoryId && !TodoCategoryListX::categoryById(lists, id);
}

}  // namespace

TodoDailyReportViewModel::TodoDailyReportViewModel(QObject *parent) : QObject(parent) {
    // A new language only needs the signal: groups and rows are made without localized texts, and
    // the getters look theirs up on each read.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &TodoDailyReportViewModel::reportChanged);
    connect(PrivateListUnlocks::instance(), &PrivateListUnlocks::changed, this, &TodoDailyReportViewModel::refresh);
}

void TodoDailyReportViewModel::setTodoController(TodoController *todos) {
    if (todos == m_todos) return;
    // The old controller's connections go first, or its changes would keep refreshing a report
    // that no longer reads it. With a null controller the refresh below empties the report.
    disconnectTodoRows(m_todosConnections);
    m_todos = todos;
    if (todos) m_todosConnections = connectTodoRows(todos, this, [this] { refresh(); });
    refresh();
    emit inputsChanged();
}

void TodoDailyReportViewModel::setLists(ListsController *lists) {
    if (lists == m_listStore) return;
    m_listsFollower.stop();
    m_listStore = lists;
    m_listsFollower.follow(lists, {&ListsController::categoriesChanged}, this, &TodoDailyReportViewModel::refresh);
    // The report is rebuilt before inputsChanged goes out, so a listener already reads the new
    // groups.
    refresh();
    emit inputsChanged();
}

void TodoDailyReportViewModel::setDayIso(const QString &iso) {
    // Text that is no ISO date gives an invalid day, which empties the report. Two invalid days
    // compare equal, so more bad text after that returns early.
    const QDate day = QDate::fromString(iso, Qt::ISODate);
    if (day == m_day) return;
    m_day = day;
    refresh();
    emit inputsChanged();
}

void TodoDailyReportViewModel::openOn(const QString &dayIso) {
    // The fields are set directly, so one refresh covers all three, and there is no equality
    // check: reopening the same day still clears the filter.
    m_selection.reset();
    m_includeSubtasks = true;
    m_day = QDate::fromString(dayIso, Qt::ISODate);
    refresh();
    emit inputsChanged();
}

// The visible todos created or first completed on the day, the only ones a group can hold. Read
// in place: a copy of every todo made a heavy store stall on each rebuild.
QList<Todo> TodoDailyReportViewModel::visibleTodosOfTheDay() const {
    if (!m_todos || !m_day.isValid()) return {};
    // Uses m_lists, which refresh() has to fill before it calls this.
    const TodoViewFilter filter =
        todoListFilter(std::nullopt, m_lists, PrivateListUnlocks::instance()->lockedListIds(m_lists));
    // A local date costs a time-zone conversion: only a time within a day and a half of the day's
    // local midnight can fall on it, so only those are converted.
    constexpr std::int64_t kMargin = std::int64_t(36) * 3600 * 1000 * 1000;
    // For 7 March the window runs from about noon on 5 March to noon on 9 March, wide enough for
    // days that a clock change makes longer or shorter. It only narrows the candidates;
    // localDateOf() decides.
    const std::int64_t midnight = Instant::fromLocalFields(m_day.year(), m_day.month(), m_day.day()).microsSinceEpoch();
    const auto falls = [&](const Instant &time) {
        const std::int64_t at = time.microsSinceEpoch();
        return at > midnight - kMargin && at < midnight + kMargin + std::int64_t(24) * 3600 * 1000 * 1000 &&
               localDateOf(time) == m_day;
    };
    QList<Todo> out;
    for (const Todo &todo : m_todos->todos()) {
        const bool onTheDay = falls(todo.createdAt) || (todo.firstCompletedAt && falls(*todo.firstCompletedAt));
        if (!onTheDay || (filter.hiddenCategoryIds && todoListFilterHidesLists(filter, todo))) continue;
        out.append(todo);
    }
    return out;
}

void TodoDailyReportViewModel::refresh() {
    m_lists = m_listStore ? m_listStore->categories() : QList<TodoCategory>();
    const QList<Todo> ofTheDay = visibleTodosOfTheDay();
    // The unfiltered groups have to be stored before the filtered ones are made: selectedListIds()
    // expands "Other" through collectedListIds(), which reads m_unfiltered. In the other order it
    // would expand to the ids of the previous day or state.
    m_unfiltered = m_day.isValid() ? dailyReportGroups(m_day, ofTheDay) : DailyReportGroups{};
    m_groups = !m_day.isValid() ? DailyReportGroups{}
               : m_selection    ? dailyReportGroups(m_day, ofTheDay, selectedListIds())
                                : m_unfiltered;
    updateRows();
    emit reportChanged();
}

void TodoDailyReportViewModel::updateRows() {
    // The text is built and parsed only when a title breaks a line: a busy day has hundreds.
    const auto section = [this](const QString &key, const QList<Todo> &todos) {
        DailyReportSectionInput input{key, static_cast<int>(todos.size()), {}, m_folded.contains(key)};
        input.lines = dailyReportLines(todos, m_includeSubtasks);
        if (!input.lines) input.text = formatDailyReport(todos, m_includeSubtasks);
        return input;
    };
    // Both sections are passed even when empty, completed first.
    m_rows->setRows(dailyReportRows({section(QStringLiteral("completed"), m_groups.completed),
                                     section(QStringLiteral("created"), m_groups.created)}));
}

void TodoDailyReportViewModel::toggleFolded(const QString &section) {
    // remove() returns false when the key was not there, meaning the section was unfolded, and
    // then it is inserted. Only the rows depend on folding, so the groups stay and reportChanged
    // is not emitted.
    if (!m_folded.remove(section)) m_folded.insert(section);
    updateRows();
}

QString TodoDailyReportViewModel::dayHeading() const {
    if (!m_day.isValid()) return {};
    // Today is read at each rebuild: a report left open past midnight names its day by date.
    const QDate today = m_todos ? localDateOf(m_todos->now()) : QDate::currentDate();
    return TodoCalendarSheetViewModel::dayHeadingText(m_day, today, texts());
}

QString TodoDailyReportViewModel::countingLine() const {
    return texts().text(QStringLiteral("dailyReportCounting"),
                        {{QStringLiteral("completed"), QString::number(completedCount())},
                         {QStringLiteral("created"), QString::number(createdCount())}});
}

QString TodoDailyReportViewModel::emptyText() const {
    // Asks for a list selection, not filterActive(): leaving out subtasks is no reason for a
    // report to be empty.
    return texts().text(m_selection ? QStringLiteral("dailyReportEmptyFiltered") : QStringLiteral("dailyReportEmpty"));
}

QString TodoDailyReportViewModel::summaryLine() const {
    return isEmpty() ? countingLine() + QStringLiteral(" · ") + emptyText() : countingLine();
}

QStringList TodoDailyReportViewModel::collectedListIds() const {
    QStringList collected;
    for (const QList<Todo> *group : {&m_unfiltered.completed, &m_unfiltered.created})
        for (const Todo &todo : *group)
            for (const QString &id : todo.membershipCategoryIds())
                if (!collected.contains(id)) collected.append(id);
    return collected;
}

// Ids no list has are offered as the lists the user sees their todos in: the built-in list's id
// under its name, every other one together as "Other".
QList<TodoDailyReportViewModel::FilterOption> TodoDailyReportViewModel::filterOptions() const {
    if (!m_day.isValid()) return {};
    const QStringList collected = collectedListIds();
    QList<FilterOption> options;
    QSet<QString> offered;
    for (const TodoCategory &list : m_lists) {
        // A list with a blank name is passed over here, but since it exists its id is no orphan,
        // and the loop below offers it under its display name.
        if (list.name.trimmed().isEmpty() || !collected.contains(list.id) || offered.contains(list.id)) continue;
        options.append({list.id, list.name});
        offered.insert(list.id);
    }
    bool others = false;
    for (const QString &id : collected) {
        if (offered.contains(id)) continue;
        if (!isOrphanListId(m_lists, id)) {
            options.append({id, TodoCategoryListX::displayNameForId(m_lists, id, texts())});
            offered.insert(id);
        } else {
            others = true;
        }
    }
    // One option stands for all orphans, at the end. With only A in m_lists, collected ids A, X
    // and Y give the options A and "orphan".
    if (others) options.append({kOtherListsOption, TodoCategoryListX::missingListName(kOtherListsOption, texts())});
    return options;
}

QSet<QString> TodoDailyReportViewModel::selectedListIds() const {
    // Call this only while a selection is set, as the optional is read unchecked. Orphans are
    // looked up at each refresh, so "Other" also covers ids that lost their list after the filter
    // was applied.
    QSet<QString> ids = *m_selection;
    if (!ids.contains(kOtherListsOption)) return ids;
    for (const QString &id : collectedListIds())
        if (isOrphanListId(m_lists, id)) ids.insert(id);
    return ids;
}

QVariantList TodoDailyReportViewModel::filterOptionList() const {
    QVariantList out;
    for (const FilterOption &option : filterOptions())
        out.append(QVariantMap{{QStringLiteral("id"), option.id}, {QStringLiteral("name"), option.name}});
    return out;
}

QStringList TodoDailyReportViewModel::workingSelection() const {
    // The selection outlives a change of day through setDayIso(), so ids the current day does not
    // offer are left out, and the rest follow the order of the options.
    if (m_selection) {
        QStringList ids;
        for (const FilterOption &option : filterOptions())
            if (m_selection->contains(option.id)) ids.append(option.id);
        return ids;
    }
    QStringList all;
    for (const FilterOption &option : filterOptions()) all.append(option.id);
    return all;
}

QString TodoDailyReportViewModel::summaryText(const QList<FilterOption> &options, const QSet<QString> &selected,
                                              const AppLocalizations &l10n) {
    if (selected.isEmpty()) return l10n.text(QStringLiteral("dailyReportNoListSelected"));
    // Only the sizes are compared, so `selected` has to hold ids taken from `options`.
    if (selected.size() == options.size()) return l10n.text(QStringLiteral("dailyReportAllLists"));
    QStringList names;
    for (const FilterOption &option : options)
        if (selected.contains(option.id)) names.append(option.name);
    const QString separator = l10n.text(QStringLiteral("dailyReportListSeparator"));
    if (names.size() <= 2) return names.join(separator);
    // The number is the total, not the remainder: with five lists ticked, the first two are named
    // and n is 5.
    return names.mid(0, 2).join(separator) +
           l10n.text(QStringLiteral("dailyReportMoreLists"), {{QStringLiteral("n"), QString::number(names.size())}});
}

QString TodoDailyReportViewModel::selectionSummary(const QStringList &selectedIds) const {
    return summaryText(filterOptions(), QSet<QString>(selectedIds.begin(), selectedIds.end()), texts());
}

void TodoDailyReportViewModel::applyFilter(const QStringList &chosenIds, bool includeSubtasks) {
    const QSet<QString> chosen(chosenIds.begin(), chosenIds.end());
    QSet<QString> optionIds;
    for (const FilterOption &option : filterOptions()) optionIds.insert(option.id);
    if (chosen == optionIds)
        m_selection.reset();
    else
        m_selection = chosen;
    m_includeSubtasks = includeSubtasks;
    refresh();
}

bool TodoDailyReportViewModel::copySection(const QString &section) const {
    // Any key other than "created" means the completed section. The text follows the list filter
    // and the subtask setting, but not the folding.
    const QString text = section == QLatin1String("created") ? createdText() : completedText();
    if (text.isEmpty()) return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

QStringList TodoDailyReportViewModel::shareTodoIds() const {
    QStringList ids;
    for (const Todo &todo : m_groups.mergedForShare()) ids.append(todo.id);
    return ids;
}
