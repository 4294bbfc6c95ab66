#pragma once

#include "domain/todo/todo.h"

// Realistic todos for benchmarks: notes, three subtasks and two supervisor runs each.
inline QList<Todo> makeSampleTodos(int count) {
    QList<Todo> todos;
    todos.reserve(count);
    const Instant base = Instant::fromLocalFields(2025, 3, 1, 8, 0, 0, 0);
    for (int i = 0; i < count; ++i) {
        Todo t;
        // Ids lie 1000 apart and so are unique within a list: i = 2 gives 1740787200002017. The LL
        // suffixes keep the sum in 64 bits.
        t.id = QString::number(1740787200000000LL + i * 1000LL + 17);
        t.title = QStringLiteral("整理第 %1 季度的项目报告 Review quarterly report #%1").arg(i);
        t.note = QStringLiteral(
            "Collect numbers from the sales sheet, check with finance, then draft the summary. 记得附上图表。");
        t.estimatedPomodoros = 1 + i % 12;
        t.status = i % 5 == 0 ? TodoStatus::completed : TodoStatus::pending;
        t.categoryId = QStringLiteral("legacy_Work");
        t.categoryIds = {QStringLiteral("legacy_Work"), QStringLiteral("legacy_Reports")};
        t.priority = static_cast<TodoPriority>(i % 4);
        t.isTobbinTask = i % 3 == 0;
        t.sortOrder = i;
        // Steps of 3607 s, just over an hour, make minutes and seconds vary too; i = 2 lands
        // 2:00:14 and 2 µs after base.
        t.createdAt = base.addSeconds(i * 3607LL).addMicros(i % 1000);
        t.updatedAt = t.createdAt.addSeconds(600);
        if (t.status == TodoStatus::completed) t.firstCompletedAt = t.updatedAt;
        t.backgroundColorId = QStringLiteral("amber_%1").arg(i % 6);
        // The day stays within 1 to 28: i = 27 gives 28, i = 28 wraps to 1.
        t.plannedDate = Instant::fromLocalFields(2025, 4, 1 + i % 28);
        t.reminderAt = t.plannedDate->addSeconds(9 * 3600);
        t.groupId = QStringLiteral("group_1740787200000000");
        // A reference into t, so these writes must come before t is appended below.
        TodoTobbinFields &tobbin = t.editTobbinFields();
        tobbin.tobbinExecutionStatus = QStringLiteral("completed");
        tobbin.tobbinExecutionSummary = QStringLiteral("Updated 3 files and ran the tests.");
        tobbin.tobbinExecutionStartedAt = t.createdAt.toUtc().addSeconds(60);
        tobbin.tobbinExecutionEndedAt = t.createdAt.toUtc().addSeconds(900);
        // The runs are stamped 300 s and 600 s after creation, inside the 60 s to 900 s span set
        // above.
        for (int r = 0; r < 2; ++r) {
            tobbin.tobbinExecutionRuns.append(TobbinExecutionRun{
                QStringLiteral("conv-%1-%2").arg(i).arg(r),
                QStringLiteral("019a7c2e-5b1f-7d2a-9e3c-%1").arg(i, 12, 10, QChar(u'0')), QStringLiteral("completed"),
                QStringLiteral("Refactored the parser and added tests; all 42 tests pass."),
                t.createdAt.toUtc().addSeconds(300 * (r + 1)), QStringLiteral(".tobbin/logs/%1-%2.log").arg(i).arg(r),
                QStringLiteral("codex")});
        }
        tobbin.tobbinTargetWorkerId = QStringLiteral("worker_1740787200000000");
        tobbin.tobbinTargetWorkerName = QStringLiteral("Desk");
        // Subtask ids build on t.id, which must be set by now; just the first subtask gets true.
        for (int s = 0; s < 3; ++s)
            t.subtasks.append(TodoSubtask{QStringLiteral("%1_%2").arg(t.id).arg(s),
                                          QStringLiteral("Step %1: gather data").arg(s + 1), s == 0});
        todos.append(t);
    }
    return todos;
}
