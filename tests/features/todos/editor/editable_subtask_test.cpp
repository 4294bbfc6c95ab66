#include "core/clock.h"
#include "features/todos/editor/editable_subtask.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>

TEST(EditableSubtask, NewRowsTakeTheMicrosecondTimeAsId) {
    FakeClock clock(Instant::fromUtcFields(2025, 1, 2, 3, 4, 5, 678901));
    std::unique_ptr<EditableSubtask> first(EditableSubtask::createNew(clock, QStringLiteral(" step ")));
    // The id is the clock's time in microseconds, so one microsecond is enough to keep two rows
    // apart.
    clock.advanceMicros(1);
    std::unique_ptr<EditableSubtask> second(EditableSubtask::createNew(clock));
    EXPECT_EQ(first->id(), QString::number(Instant::fromUtcFields(2025, 1, 2, 3, 4, 5, 678901).microsSinceEpoch()));
    EXPECT_NE(first->id(), second->id());
    EXPECT_FALSE(first->completed());
    // Saved as typed: the controller trims.
    EXPECT_EQ(first->toSubtask(), (TodoSubtask{first->id(), QStringLiteral(" step "), false}));
}

TEST(EditableSubtask, ExistingRowsKeepIdAndCheckState) {
    const TodoSubtask subtask{QStringLiteral("sub_1"), QStringLiteral("Pack"), true};
    std::unique_ptr<EditableSubtask> row(EditableSubtask::fromSubtask(subtask));
    EXPECT_EQ(row->toSubtask(), subtask);

    QSignalSpy titleSpy(row.get(), &EditableSubtask::titleChanged);
    QSignalSpy focusSpy(row.get(), &EditableSubtask::focusRequested);
    row->setTitle(QStringLiteral("Pack bags"));
    row->setCompleted(false);
    row->requestFocus();
    EXPECT_EQ(titleSpy.count(), 1);
    EXPECT_EQ(focusSpy.count(), 1);
    EXPECT_EQ(row->toSubtask(), (TodoSubtask{QStringLiteral("sub_1"), QStringLiteral("Pack bags"), false}));

    // After this the row takes no edits and sends no focus requests: the title keeps "Pack bags"
    // and the focus count stays at 1.
    row->dispose();
    EXPECT_TRUE(row->isDisposed());
    row->setTitle(QStringLiteral("late edit"));
    row->requestFocus();
    EXPECT_EQ(row->title(), QStringLiteral("Pack bags"));
    EXPECT_EQ(focusSpy.count(), 1);
}
