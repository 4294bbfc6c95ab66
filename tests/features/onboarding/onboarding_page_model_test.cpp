#include "features/onboarding/onboarding_page_model.h"
#include "support/test_support.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// A pager that arrives `moveMs` after each animated move, as the view's animation does.
struct Pager {
    explicit Pager(OnboardingPageModel &model, int moveMs) {
        QObject::connect(&model, &OnboardingPageModel::moveRequested, [&model, moveMs](int index, bool animated) {
            moves.append({index, animated});
            if (animated) QTimer::singleShot(moveMs, &model, [&model] { model.moveFinished(); });
        });
    }
    static inline QList<std::pair<int, bool>> moves;
};

}  // namespace

TEST(OnboardingPageModel, MovesOnByItselfUntilTheLastPageAndRestartsAfterASwipe) {
    OnboardingPageModel model;
    model.setAutoAdvanceInterval(60);
    Pager::moves.clear();
    Pager pager(model, 20);
    QList<qint64> arrivals;
    QElapsedTimer clock;
    QObject::connect(&model, &OnboardingPageModel::currentPageChanged, [&] { arrivals.append(clock.elapsed()); });
    clock.start();
    model.start();
    ASSERT_TRUE(waitUntil([&] { return model.currentPage() == 3; }));
    // Each move waits the interval after the previous animation ended.
    for (int i = 1; i < arrivals.size(); ++i) EXPECT_GE(arrivals[i] - arrivals[i - 1], 75);
    EXPECT_TRUE(waitUntil([&] { return !model.autoAdvancePending(); }));
    QTest::qWait(150);
    EXPECT_EQ(model.currentPage(), 3);

    // A swipe restarts the wait: the next move comes a whole interval after the swipe, not 200 ms
    // after the start. On a loaded machine the first move may have come already: the swipe then
    // goes to another page than the one shown.
    OnboardingPageModel swiped;
    swiped.setAutoAdvanceInterval(200);
    Pager other(swiped, 10);
    swiped.start();
    QTest::qWait(120);
    const int target = swiped.currentPage() == 1 ? 0 : 1;
    QElapsedTimer sinceSwipe;
    sinceSwipe.start();
    swiped.pageChanged(target);
    qint64 movedAfter = -1;
    QObject::connect(&swiped, &OnboardingPageModel::currentPageChanged, [&] {
        if (movedAfter < 0) movedAfter = sinceSwipe.elapsed();
    });
    EXPECT_TRUE(waitUntil([&] { return swiped.currentPage() == target + 1; }));
    // A wait from the start would have moved 80 ms after the swipe; a coarse timer fires up to 5 % early.
    EXPECT_GE(movedAfter, 150);
}

TEST(OnboardingPageModel, ReduceMotionJumpsAndNothingMovesByItself) {
    OnboardingPageModel model;
    model.setAutoAdvanceInterval(30);
    model.setReduceMotion(true);
    Pager::moves.clear();
    Pager pager(model, 10);
    model.start();
    EXPECT_FALSE(model.autoAdvancePending());
    QTest::qWait(100);
    EXPECT_EQ(model.currentPage(), 0);
    model.primaryPressed();
    EXPECT_EQ(model.currentPage(), 1);
    ASSERT_FALSE(Pager::moves.isEmpty());
    EXPECT_EQ(Pager::moves.last(), std::pair(1, false));
    EXPECT_FALSE(model.autoAdvancePending());
}

TEST(OnboardingPageModel, TheLastButtonFinishesOnceAndAsksForTheUsageWhenWanted) {
    for (const bool asks : {true, false}) {
        OnboardingPageModel model;
        model.setReduceMotion(true);
        model.setAsksUsage(asks);
        QSignalSpy usage(&model, &OnboardingPageModel::usageRequested);
        QSignalSpy chosen(&model, &OnboardingPageModel::usageChosen);
        QSignalSpy finished(&model, &OnboardingPageModel::finished);
        for (int i = 0; i < 3; ++i) model.primaryPressed();
        ASSERT_EQ(model.currentPage(), 3);
        model.primaryPressed();
        model.primaryPressed();
        EXPECT_TRUE(model.finishing());
        model.goToPage(1);
        EXPECT_EQ(model.currentPage(), 3);
        EXPECT_EQ(usage.size(), asks ? 1 : 0);
        if (asks) {
            EXPECT_EQ(finished.size(), 0);
            model.usageAnswered(QStringLiteral("delegate"));
            model.usageAnswered(QStringLiteral("record"));
            ASSERT_EQ(chosen.size(), 1);
            EXPECT_EQ(chosen.first().first().toString(), QStringLiteral("delegate"));
        }
        EXPECT_EQ(finished.size(), 1);
    }
}
