#include "application/state/models/todo_roles.h"

#include <gtest/gtest.h>

TEST(TodoRoles, RolesShowTheCard) {
    const Instant now = Instant::fromLocalFields(2025, 3, 10, 9, 0, 0);
    Todo t;
    t.id = QStringLiteral("a");
    t.title = QStringLiteral("Todo a");
    t.createdAt = now.addSeconds(-86400);
    t.backgroundColorId = QStringLiteral("4");
    t.isTobbinTask = true;
    t.editTobbinFields().tobbinExecutionStatus = QStringLiteral("running");
    t.reminderAt = now.addSeconds(3600);
    t.subtasks = {{QStringLiteral("s1"), QStringLiteral("one"), true}, {QStringLiteral("s2"), QStringLiteral("two"), false}};
    t.updatedAt = now;
    // Walking the name table means a role is read by its key but checked by its public name, so a
    // mismatch between the two shows up.
    const QHash<int, QByteArray> names = TodoRoles::names();
    QVariantMap row;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        row.insert(QString::fromUtf8(it.value()), TodoRoles::data(t, it.key()));
    // Not stored as such: it comes from the colour id "4".
    EXPECT_EQ(row["importance"].toInt(), 4);
    EXPECT_EQ(row["status"].toString(), QStringLiteral("pending"));
    EXPECT_FALSE(row["completed"].toBool());
    EXPECT_TRUE(row["isTobbinTask"].toBool());
    EXPECT_EQ(row["tobbinExecutionStatus"].toString(), QStringLiteral("running"));
    EXPECT_TRUE(row["hasReminder"].toBool());
    EXPECT_EQ(row["subtaskCount"].toInt(), 2);
    // Only s1 is done, so 1 of 2.
    EXPECT_EQ(row["completedSubtaskCount"].toInt(), 1);
    EXPECT_EQ(row["subtasks"].toList().at(1).toMap()["title"].toString(), QStringLiteral("two"));
    EXPECT_EQ(row["categoryIds"].toStringList(), QStringList{kDefaultCategoryId});
    EXPECT_EQ(row["updatedAt"].toDateTime(), now.toQDateTime());
}
