#include "domain/todo/todo.h"
#include "domain/todo/todo_sync_payload.h"

#include <gtest/gtest.h>

namespace {
// The badge is off here, so a badge that is on after a merge with this record as local comes from
// the merge itself.
Todo base() {
    Todo t;
    t.id = QStringLiteral("100");
    t.title = QStringLiteral("Buy milk");
    t.createdAt = Instant::fromLocalFields(2025, 1, 1, 8);
    t.updatedAt = Instant::fromLocalFields(2025, 1, 1, 9);
    t.showNewBadge = false;
    return t;
}
}  // namespace

TEST(TodoSyncPayload, StripsEmptyValuesButKeepsTheFiveOptionalKeys) {
    Todo t = base();
    // As queued and sent: the todo's own key order, "groupId" last.
    EXPECT_EQ(todoSyncPayload(t).keys(),
              QStringList({"id", "title", "estimatedPomodoros", "status", "categoryId", "categoryIds", "priority",
                           "isTobbinTask", "sortOrder", "createdAt", "updatedAt", "backgroundColorId", "plannedDate",
                           "reminderAt", "tobbinQueueOrder", "tobbinPaused", "tobbinResumeAvailable", "groupId"}));
    QJsonObject p = t.toSyncPayload();
    for (const char *k : {"id", "title", "estimatedPomodoros", "status", "categoryId", "categoryIds", "priority",
                          "isTobbinTask", "sortOrder", "createdAt", "updatedAt", "backgroundColorId", "plannedDate",
                          "reminderAt", "tobbinQueueOrder", "tobbinPaused", "tobbinResumeAvailable", "groupId"})
        EXPECT_TRUE(p.contains(QLatin1String(k))) << k;
    // With the 18 keys found above, the size rules out any extra one.
    EXPECT_EQ(p.size(), 18);
    EXPECT_TRUE(p.value("plannedDate").isNull());
    EXPECT_TRUE(p.value("groupId").isNull());
    EXPECT_FALSE(p.contains("note"));
    EXPECT_FALSE(p.contains("subtasks"));
    EXPECT_FALSE(p.contains("tobbinExecutionRuns"));
    EXPECT_FALSE(p.contains("showNewBadge"));
    // The base record sets no list ids, yet the payload carries the default one.
    EXPECT_EQ(p.value("categoryIds").toArray(), QJsonArray{"todo_cat_work"});

    // A set optional holding a null QString: whether the note is sent depends on it being set, not
    // on its text.
    t.note = QString();
    t.groupId = QStringLiteral("g1");
    t.showNewBadge = true;
    EXPECT_EQ(todoSyncPayload(t).keys().last(), "groupId");
    p = t.toSyncPayload();
    EXPECT_EQ(p.value("note").toString(), QString());  // empty text is not an empty value
    EXPECT_TRUE(p.contains("note"));
    EXPECT_EQ(p.value("groupId").toString(), "g1");
    // Left out even when it is on, so one device's badge cannot overwrite another's.
    EXPECT_FALSE(p.contains("showNewBadge"));
}

TEST(TodoSyncPayload, AbsentOptionalKeysKeepLocalValuesAndNullClearsThem) {
    Todo local = base();
    local.plannedDate = Instant::fromLocalFields(2025, 1, 5);
    local.groupId = QStringLiteral("g_local");
    local.backgroundColorId = QStringLiteral("rose_2");
    local.categoryIds = {QStringLiteral("todo_cat_work"), QStringLiteral("x")};

    Todo remote = base();
    remote.title = QStringLiteral("Buy oat milk");
    // Unset fields are still written as null, so the keys have to be removed by hand to get the
    // absent case.
    QJsonObject p = remote.toSyncPayload();
    p.remove("plannedDate");
    p.remove("groupId");
    p.remove("backgroundColorId");
    p.remove("categoryIds");
    Todo merged = Todo::fromSyncPayload(p, local);
    EXPECT_EQ(merged.title, "Buy oat milk");
    EXPECT_EQ(merged.plannedDate, local.plannedDate);
    EXPECT_EQ(merged.groupId, local.groupId);
    EXPECT_EQ(merged.backgroundColorId, local.backgroundColorId);
    EXPECT_EQ(merged.categoryIds, local.categoryIds);

    merged = Todo::fromSyncPayload(remote.toSyncPayload(), local);  // keys present with null
    EXPECT_FALSE(merged.plannedDate.has_value());
    EXPECT_FALSE(merged.groupId.has_value());
    EXPECT_FALSE(merged.backgroundColorId.has_value());
}

TEST(TodoSyncPayload, NewBadgeFollowsStrictlyNewerVersions) {
    Todo local = base();
    local.showNewBadge = false;
    Todo remote = base();
    // With equal times the local flag stays, whichever way it is set; the next check repeats this
    // with the flag on.
    EXPECT_FALSE(Todo::fromSyncPayload(remote.toSyncPayload(), local).showNewBadge);  // same updatedAt
    local.showNewBadge = true;
    EXPECT_TRUE(Todo::fromSyncPayload(remote.toSyncPayload(), local).showNewBadge);
    local.showNewBadge = false;
    // One microsecond is enough, so the payload must carry updatedAt at full precision. Rounding
    // it to milliseconds would make the two times equal and leave the badge off.
    remote.updatedAt = remote.updatedAt.addMicros(1);
    EXPECT_TRUE(Todo::fromSyncPayload(remote.toSyncPayload(), local).showNewBadge);
    EXPECT_TRUE(Todo::fromSyncPayload(remote.toSyncPayload(), std::nullopt).showNewBadge);

    // Compared as instants: a UTC stamp one microsecond after the local one is newer.
    remote.updatedAt = local.updatedAt.toUtc().addMicros(1);
    EXPECT_TRUE(Todo::fromSyncPayload(remote.toSyncPayload(), local).showNewBadge);
}

TEST(TodoSyncPayload, UnreadablePayloadFails) {
    QJsonObject p = base().toSyncPayload();
    p["status"] = "finished";
    EXPECT_THROW(Todo::fromSyncPayload(p, base()), std::exception);
}
