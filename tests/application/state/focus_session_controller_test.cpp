/*
 * Checks that a FocusSessionController is idle after construction yet already ticking, and that
 * dispose() ends the ticks. The session time comes from a FakeClock, while the ticks need a
 * running event loop and real time.
 */
#include "application/state/focus_session_controller.h"
#include "core/clock.h"
#include "support/test_support.h"

#include <QtCore/QElapsedTimer>

TEST(FocusSessionController, StartsIdleTickingEverySecond) {
    auto clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 3, 7, 9, 0));
    FocusSessionController controller(clock);
    EXPECT_EQ(controller.phase(), SessionPhase::idle);
    EXPECT_FALSE(controller.isRunning());  // the review prompt is never held back
    EXPECT_FALSE(controller.isActive());
    EXPECT_EQ(controller.remainingFocus(), std::chrono::minutes(25));
    EXPECT_EQ(controller.clock(), clock->now());
    EXPECT_TRUE(controller.isTicking());
    EXPECT_EQ(controller.tickInterval(), std::chrono::seconds(1));
}

TEST(FocusSessionController, NotifiesOnEveryTickUntilDisposed) {
    auto clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 3, 7, 9, 0));
    // Ten milliseconds instead of the default second lets three ticks arrive well within the
    // two-second wait.
    FocusSessionController controller(clock, std::chrono::milliseconds(10));
    int ticks = 0;
    QObject::connect(&controller, &FocusSessionController::changed, [&] { ++ticks; });

    clock->advanceSeconds(1);
    ASSERT_TRUE(waitUntil([&] { return ticks >= 3; }, 2000));
    EXPECT_EQ(controller.phase(), SessionPhase::idle);  // idle ticks change nothing but the time
    EXPECT_EQ(controller.clock(), clock->now());

    controller.dispose();
    EXPECT_FALSE(controller.isTicking());
    const int afterDispose = ticks;
    QElapsedTimer waited;
    waited.start();
    // Runs the event loop for over 50 ms, about five intervals, so a timer still running would
    // raise the count.
    waitUntil([&] { return waited.elapsed() > 50; }, 1000);
    EXPECT_EQ(ticks, afterDispose);
}
