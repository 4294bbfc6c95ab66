#include "domain/todo/daily_report.h"

#include <algorithm>

namespace {

bool inAnyList(const Todo &todo, const QSet<QString> &ids) {
    const QStringList lists = todo.membershipCategoryIds();
    return std::any_of(lists.begin(), lists.end(), [&](const QString &id) { return ids.contains(id); });
}

}  // namespace

QList<Todo> DailyReportGroups::mergedForShare() const {
    QList<Todo> out = completed;
    QSet<QString> seen;
    for (const Todo &todo : completed) seen.insert(todo.id);
    for (const Todo &todo : created)
        if (!seen.contains(todo.id)) out.append(todo);
    return out;
}

QDate localDateOf(const Instant &time) {
    const Instant::Fields f = time.toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

DailyReportGroups dailyReportGroups(const QDate &day, const QList<Todo> &todos,
                                    const std::optional<QSet<QString>> &categoryIds) {
    DailyReportGroups groups;
    for (const Todo &todo : todos) {
        if (todo.isDeleted()) continue;
        // No filter keeps every list, while an empty set of ids matches none and leaves both
        // groups empty.
        if (categoryIds && !inAnyList(todo, *categoryIds)) continue;
        if (todo.firstCompletedAt && localDateOf(*todo.firstCompletedAt) == day) groups.completed.append(todo);
        if (localDateOf(todo.createdAt) == day) groups.created.append(todo);
    }
    std::stable_sort(groups.completed.begin(), groups.completed.end(),
                     [](const Todo &a, const Todo &b) { return b.firstCompletedAt->isBefore(*a.firstCompletedAt); });
    std::stable_sort(groups.created.begin(), groups.created.end(),
                     [](const Todo &a, const Todo &b) { return b.createdAt.isBefore(a.createdAt); });
    return groups;
}

QString formatDailyReport(const QList<Todo> &todos, bool includeSubtasks) {
    QStringList lines;
    int number = 0;
    for (const Todo &todo : todos) {
        const QString title = todo.title.trimmed();
        if (title.isEmpty()) continue;
        // Counted after the blank check so that numbers have no gaps: "A", " ", "B" become 1 and
        // 2.
        ++number;
        // The title is filled in last, so a "%1" inside it is not taken for a placeholder.
        lines.append(QStringLiteral("%1. %2").arg(number).arg(title));
        if (!includeSubtasks) continue;
        int step = 0;
        for (const TodoSubtask &subtask : todo.subtasks) {
            const QString stepTitle = subtask.title.trimmed();
            if (stepTitle.isEmpty()) continue;
            ++step;
            lines.append(QStringLiteral("  %1.%2 %3").arg(number).arg(step).arg(stepTitle));
        }
    }
    return lines.join(QLatin1Char('\n'));
}
