#pragma once

#include "domain/todo/todo.h"

#include <QtCore/QDate>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <optional>

// The todos of one day in two lists: first completed on the day (most recent first) and created on
// the day (newest first). A todo may be in both.
struct DailyReportGroups {
    QList<Todo> completed;
    QList<Todo> created;

    bool isEmpty() const { return completed.isEmpty() && created.isEmpty(); }
    // `completed`, then those of `created` that are not among them: what a shared report shows.
    QList<Todo> mergedForShare() const;
};

// The local calendar date of a time, whatever zone it was stored in.
QDate localDateOf(const Instant &time);

// The groups of `day` over `todos`, deleted todos left out. With `categoryIds` a todo is kept only
// when one of its lists (Todo::membershipCategoryIds) is among them. Only the first completion
// counts: a todo reopened and completed again stays on the day it was first completed.
DailyReportGroups dailyReportGroups(const QDate &day, const QList<Todo> &todos,
                                    const std::optional<QSet<QString>> &categoryIds = std::nullopt);

// The numbered plain text of a group: "1. Title" lines, each followed, with subtasks, by
// "  1.1 Step" lines. Blank titles (after trimming) get neither a line nor a number. No final
// line feed; an empty text for no lines.
QString formatDailyReport(const QList<Todo> &todos, bool includeSubtasks);
