#pragma once

#include "domain/todo/todo.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <ostream>

// Todos with every kind of field filled, for store round trips.
inline Todo sampleTodo(const QString &id, int i = 0) {
    Todo t;
    t.id = id;
    t.title = QStringLiteral("Todo %1 · 待办 \"quoted\"").arg(i);
    t.note = QStringLiteral("Line one\nline two");
    // Every third index is completed: 0 and 3 are, 1 and 2 are pending. Only completed ones get
    // firstCompletedAt below, so both its set and its unset state occur.
    t.status = (i % 3 == 0) ? TodoStatus::completed : TodoStatus::pending;
    t.categoryId = QStringLiteral("legacy_Work");
    t.categoryIds = {QStringLiteral("legacy_Work"), QStringLiteral("legacy_Home")};  // as stored: primary first
    t.sortOrder = i;
    // The 123456 microseconds show up any loss of precision below a second.
    t.createdAt = Instant::fromLocalFields(2025, 1, 2, 3, 4, 5, 123456).addSeconds(i);
    t.updatedAt = t.createdAt.addSeconds(60);
    if (t.status == TodoStatus::completed) t.firstCompletedAt = t.updatedAt;
    t.backgroundColorId = QStringLiteral("3");
    t.subtasks = {TodoSubtask{QStringLiteral("%1_0").arg(id), QStringLiteral("Step"), i % 2 == 0}};
    t.editTobbinFields().tobbinExecutionRuns = {TobbinExecutionRun{
        QStringLiteral("conv"), QStringLiteral("sess"), QStringLiteral("completed"), QStringLiteral("done"),
        Instant::fromUtcFields(2025, 1, 3), std::nullopt, QStringLiteral("codex")}};
    t.groupId = QStringLiteral("group_default");
    return t;
}

inline QList<Todo> sampleTodos(int count) {
    QList<Todo> out;
    out.reserve(count);
    // Ids count up from 1736000000000000, so sampleTodos(2) ends with 1736000000000001.
    for (int i = 0; i < count; ++i) out.append(sampleTodo(QString::number(1736000000000000LL + i), i));
    return out;
}

// Readable failure output.
inline void PrintTo(const Todo &t, std::ostream *os) { *os << t.toJsonBytes().toStdString(); }
