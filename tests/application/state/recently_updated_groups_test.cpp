#include "application/state/recently_updated_groups.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace recently_updated_groups_test {

namespace {
Instant kNow() { return Instant::fromLocalFields(2025, 3, 10, 12, 0, 0); }
// Microseconds in a minute, to match addMicros: 60 * 1,000,000 = 60,000,000.
constexpr std::int64_t kMinute = 60LL * 1000000;

Instant minutesAgo(std::int64_t m) { return kNow().addMicros(-m * kMinute); }

Todo todo(const char *id, std::int64_t createdMinutesAgo, std::int64_t updatedMinutesAgo,
          std::optional<std::int64_t> completedMinutesAgo = std::nullopt, TodoStatus status = TodoStatus::pending) {
    Todo t;
    t.id = QString::fromUtf8(id);
    t.title = t.id;
    t.createdAt = minutesAgo(createdMinutesAgo);
    t.updatedAt = minutesAgo(updatedMinutesAgo);
    if (completedMinutesAgo) t.firstCompletedAt = minutesAgo(*completedMinutesAgo);
    t.status = status;
    return t;
}
}  // namespace

TEST(RecentlyUpdatedGroups, SortsEachTodoIntoItsFirstMatchingGroup) {
    const QList<Todo> todos = {
        todo("createdAndDone", 10, 5, 5, TodoStatus::completed),
        todo("oldDoneTouched", 500, 30, 400, TodoStatus::completed),
        todo("reopened", 500, 20, 20, TodoStatus::pending),
        todo("fresh", 30, 30),
        todo("atCutoff", 500, 120),
        todo("justOutside", 500, 121),
        todo("doneWithoutFirst", 500, 10, std::nullopt, TodoStatus::completed),
        todo("tombstone", 1, 1),
        todo("archived", 1, 1, 1, TodoStatus::archived),
        todo("createdAtCutoff", 120, 120),
    };
    QList<Todo> withTombstone = todos;
    // Index 7 is "tombstone", which would otherwise land in created.
    withTombstone[7].deletedAt = kNow();

    const auto g = RecentlyUpdatedGroups::group(withTombstone, kNow(), std::chrono::minutes(120));
    EXPECT_EQ(idsOf(g.completed), QStringList{"createdAndDone"});
    EXPECT_EQ(idsOf(g.created), (QStringList{"createdAtCutoff", "fresh"}));  // older first
    // These four share one creation time, and they keep the order of the input, not that of their
    // update times.
    EXPECT_EQ(idsOf(g.updated), (QStringList{"oldDoneTouched", "reopened", "atCutoff", "doneWithoutFirst"}));
    EXPECT_EQ(g.allTodos().size(), 7);
    EXPECT_EQ(idsOf(g.allTodos()).first(), QStringLiteral("createdAtCutoff"));
    EXPECT_EQ(idsOf(g.allTodos()).last(), QStringLiteral("createdAndDone"));
    // Completed todos in created or updated do not count as remaining.
    EXPECT_EQ(g.activeRemaining(), 4);
}

TEST(RecentlyUpdatedGroups, WindowsAndViewOrder) {
    struct Case {
        int minutes;
        int created, updated, completed;
    };
    // Follow "c": it is updated for 120 and 360 minutes, because its completion 1000 minutes ago
    // is still outside, and completed from 1440 on. At 10080 "d" joins it, although its creation
    // lies inside the window as well.
    QList<Todo> todos = {todo("a", 20, 20), todo("b", 200, 200), todo("c", 2000, 100, 1000, TodoStatus::completed),
                         todo("d", 9000, 9000, 9000, TodoStatus::completed)};
    for (const Case &c :
         QList<Case>{{30, 1, 0, 0}, {120, 1, 1, 0}, {360, 2, 1, 0}, {1440, 2, 0, 1}, {10080, 2, 0, 2}}) {
        SCOPED_TRACE(c.minutes);
        const auto g = RecentlyUpdatedGroups::group(todos, kNow(), std::chrono::minutes(c.minutes));
        EXPECT_EQ(g.created.size(), c.created);
        EXPECT_EQ(g.updated.size(), c.updated);
        EXPECT_EQ(g.completed.size(), c.completed);
    }
    // Nothing inside the window.
    const auto empty = RecentlyUpdatedGroups::group({todo("old", 9000, 9000)}, kNow(), std::chrono::minutes(30));
    EXPECT_TRUE(empty.allTodos().isEmpty());
    EXPECT_EQ(empty.activeRemaining(), 0);

    // Each group in view order: importance first.
    todos = {todo("plain", 5, 5), todo("important", 6, 6)};
    todos[1].backgroundColorId = QStringLiteral("5");
    EXPECT_EQ(idsOf(RecentlyUpdatedGroups::group(todos, kNow(), std::chrono::minutes(30)).created),
              (QStringList{"important", "plain"}));
}

TEST(RecentlyUpdatedGroups, ControllerUsesItsClock) {
    // The test keeps a share of the clock, so moving it also moves the controller's time.
    auto clock = std::make_shared<FakeClock>(kNow());
    TodoController controller(clock);
    controller.create({.title = QStringLiteral("new")});
    EXPECT_EQ(controller.recentlyUpdatedGroups(std::chrono::minutes(30)).created.size(), 1);
    clock->advanceSeconds(31 * 60);
    EXPECT_TRUE(controller.recentlyUpdatedGroups(std::chrono::minutes(30)).allTodos().isEmpty());
}

}  // namespace recently_updated_groups_test
