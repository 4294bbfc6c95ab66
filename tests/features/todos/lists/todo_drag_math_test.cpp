#include "features/todos/lists/todo_drag_math.h"

#include <gtest/gtest.h>

namespace todo_drag_math_test {

using namespace TodoDragMath;

namespace {

Todo todo(const QString &id, int level, const QString &groupId = {}) {
    Todo t;
    t.id = id;
    t.title = id;
    if (level >= 0) t.backgroundColorId = QString::number(level);
    if (!groupId.isEmpty()) t.groupId = groupId;
    return t;
}

GroupRow header(const QString &groupId) { return {std::nullopt, groupId, true}; }
GroupRow row(const Todo &t) { return {t, t.groupId.value_or(QString()), false}; }

QStringList ids(const QList<Todo> &todos) {
    QStringList out;
    for (const Todo &t : todos) out.append(t.id);
    return out;
}

}  // namespace

TEST(TodoDragMath, FlatPreviewFollowsTheSlotUnderTheCard) {
    const QList<Todo> list = {todo("a", 5), todo("b", 4), todo("c", 4), todo("d", 2), todo("e", 0)};
    struct Case {
        double y;
        int dragged;
        int slot;
        std::optional<int> level;
    } cases[] = {
        {400, 0, 5, 0},  // 5.56 rounds to 6, clamped to 5: past the end of the others, the last todo's level
        {150, 0, 2, 4},  // slot 2, insert 1 among the others
        {36, 0, 1, 4},   // a half rounds away from zero; below its own place: the next todo's level
        {0, 4, 0, 5},    // the last one dragged to the top takes the first one's level
        {-50, 2, 0, 5},  // above the content clamps to the first slot
        {720 + 36, 0, 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.y);
        const int slot = flatSlot(c.y, kRowExtent, int(list.size()));
        EXPECT_EQ(slot, c.slot);
        EXPECT_EQ(flatPreviewLevel(list, c.dragged, slot), c.level);
    }
    // A scrolled list: a card 36 below the visible top after scrolling 720 is over slot 11.
    EXPECT_EQ(flatSlot(720 + 36, kRowExtent, 20), 11);
    // The only todo of a list has no neighbour to take a level from.
    EXPECT_EQ(flatPreviewLevel({todo("solo", 3)}, 0, 1), std::nullopt);
    // A neighbour without an importance colour previews -1.
    EXPECT_EQ(flatPreviewLevel({todo("a", 3), todo("b", -1)}, 0, 2), -1);
}

TEST(TodoDragMath, FlatDropBecomesTheControllersIndex) {
    // Five todos: the first one below the third is (0, 3) -> 2; the fourth to the top stays (3, 0).
    EXPECT_EQ(flatReorderTarget(0, 3), 2);
    EXPECT_EQ(flatReorderTarget(3, 0), 0);
    EXPECT_EQ(flatReorderTarget(2, 2), 2);
}

TEST(TodoDragMath, GroupedSlotWalksHalfHeights) {
    const QList<GroupRow> rows = {header("A"), row(todo("t1", 3, "A")), row(todo("t2", 1, "A")), header("B"),
                                  row(todo("t3", 2, "B"))};
    const QList<double> heights = previewHeights(rows);
    EXPECT_EQ(heights, (QList<double>{48, 72, 72, 48, 72}));
    struct Case {
        double y;
        int slot;
    } cases[] = {{0, 0}, {23, 0}, {24, 1}, {100, 2}, {150, 2}, {300, 5}, {10000, 5}};
    for (const Case &c : cases) EXPECT_EQ(groupedSlot(heights, c.y), c.slot) << c.y;
}

TEST(TodoDragMath, GroupedDropsLandInTheGroupAboveThem) {
    const Todo t1 = todo("t1", 4, "A"), t2 = todo("t2", 2, "A"), t3 = todo("t3", 1, "B");
    const QList<GroupRow> rows = {header("A"), row(t1), row(t2), header("B"), row(t3)};

    // t3 between t1 and t2: reported as (4, 2); A becomes t1, t3, t2 and t3 previews t2's level.
    auto move = groupedDrop(rows, 4, 2);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->groupId, "A");
    EXPECT_EQ(ids(move->groupTodos), (QStringList{"t1", "t3", "t2"}));
    EXPECT_EQ(groupedPreviewLevel(rows, 4, 2), 2);

    // t1 below t3: reported as (1, 5), target 4; B becomes t3, t1 and t1 takes t3's level.
    move = groupedDrop(rows, 1, 5);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->groupId, "B");
    EXPECT_EQ(ids(move->groupTodos), (QStringList{"t3", "t1"}));
    EXPECT_EQ(groupedPreviewLevel(rows, 1, 5), 1);

    // Above the first header: no group holds the todo there, so the drop changes nothing, and the
    // preview takes the default group's first todo (none here: its own rows are group A's).
    EXPECT_FALSE(groupedDrop(rows, 1, 0));
    EXPECT_EQ(groupedPreviewLevel(rows, 1, 0), std::nullopt);
    const QList<GroupRow> withDefault = {header(kDefaultGroupId), row(todo("d1", 5)), header("A"), row(t1)};
    EXPECT_EQ(groupedPreviewLevel(withDefault, 3, 0), 5);  // position -1 clamps to the first todo

    // Headers, indices outside the rows and targets past the end do nothing.
    EXPECT_FALSE(groupedDrop(rows, 0, 2));
    EXPECT_FALSE(groupedDrop(rows, -1, 2));
    EXPECT_FALSE(groupedDrop(rows, 5, 2));
    EXPECT_FALSE(groupedDrop(rows, 2, 7));
}

TEST(TodoDragMath, PreviewCopyRule) {
    Todo named = todo("n", -1);
    named.backgroundColorId = QStringLiteral("sage");
    named.updatedAt = Instant::fromMicrosUtc(42);
    EXPECT_EQ(withPreviewImportance(named, -1).backgroundColorId, "sage");
    EXPECT_EQ(withPreviewImportance(todo("x", 2), -1).backgroundColorId, std::nullopt);
    const Todo lifted = withPreviewImportance(named, 3);
    EXPECT_EQ(lifted.backgroundColorId, "3");
    EXPECT_EQ(lifted.updatedAt, named.updatedAt);
}

}  // namespace todo_drag_math_test
