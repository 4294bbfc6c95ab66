/*
 * Tests when the app asks for a store review, using a fake gateway that counts prompts and opened
 * listings, a fake version source and a fake clock. A test awaits init(), which loads the version
 * and the stored counters, and then records days of use or completed tasks. These calls return the
 * reason for a prompt, or nullopt if none was shown, and the tests hold that against the gateway's
 * counts and the snapshot.
 */
#include "application/state/app_review_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "data/platform_review/app_review_gateway.h"
#include "data/remote/package_info.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <chrono>

namespace {

// Only counts the calls. Clearing available imitates a platform whose store offers no prompt.
class FakeGateway final : public AppReviewGateway {
public:
    QCoro::Task<bool> isAvailable() override { co_return available; }
    QCoro::Task<> requestReview() override {
        ++prompts;
        co_return;
    }
    QCoro::Task<> openStoreListing() override {
        ++listings;
        co_return;
    }
    bool available = true;
    int prompts = 0;
    int listings = 0;
};

class FakePackageInfo final : public PackageInfoSource {
public:
    QCoro::Task<PackageInfo> read() override {
        ++reads;
        // Far longer than a test runs, so only the controller's own timeout can end the wait.
        if (neverAnswers) co_await QCoro::sleepFor(std::chrono::hours(1));
        // Forces a real suspension, so a second init() can begin while the first is still waiting
        // for the version.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        PackageInfo info;
        info.version = QStringLiteral("1.4.0");
        info.buildNumber = QStringLiteral("7");
        co_return info;
    }
    bool neverAnswers = false;
    int reads = 0;
};

class AppReviewControllerTest : public ::testing::Test {
protected:
    AppReviewControllerTest() {
        // Created in the constructor body, when all members are initialised, because the lambdas
        // use focusBusy and notifications, which are declared after controller. focusBusy is read
        // at each call, so a test can change it at any time.
        controller = std::make_unique<AppReviewController>([this] { return focusBusy; }, preferences, gateway,
                                                           packageInfo, clock);
        QObject::connect(controller.get(), &AppReviewController::changed, [this] { ++notifications; });
    }

    void nextDay() { clock->advanceSeconds(24 * 3600); }

    std::shared_ptr<PreferenceStore> preferences = PreferenceStore::inMemory();
    std::shared_ptr<FakeGateway> gateway = std::make_shared<FakeGateway>();
    std::shared_ptr<FakePackageInfo> packageInfo = std::make_shared<FakePackageInfo>();
    // Half an hour before local midnight, so a short advance reaches the next calendar day. Local
    // fields are used because active days are compared as local dates.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 3, 7, 23, 30));
    std::unique_ptr<AppReviewController> controller;
    bool focusBusy = false;
    int notifications = 0;
};

}  // namespace

TEST_F(AppReviewControllerTest, InitReadsTheVersionOnceAndTheStoredState) {
    preferences->setInt(AppReviewLocalStore::kTobbinCompletedCountKey, 5);
    EXPECT_EQ(controller->versionText(), QStringLiteral("0.1.2+2"));

    // Two overlapping calls and one after them must share a single read and a single notification.
    QCoro::Task<> first = controller->init();
    QCoro::Task<> second = controller->init();
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(controller->init());

    EXPECT_EQ(packageInfo->reads, 1);
    EXPECT_TRUE(controller->isInitialized());
    EXPECT_EQ(controller->versionText(), QStringLiteral("1.4.0+7"));
    EXPECT_EQ(controller->snapshot().tobbinCompletedCount, 5);
    EXPECT_EQ(notifications, 1);
}

TEST_F(AppReviewControllerTest, APackageInfoThatNeverAnswersKeepsTheFallbackVersion) {
    packageInfo->neverAnswers = true;
    // After 30 ms init() gives up on the version, keeps the built-in text and still loads the
    // stored state.
    controller->setPackageInfoTimeout(std::chrono::milliseconds(30));
    preferences->setBool(AppReviewLocalStore::kHasRatedKey, true);
    runTask(controller->init());
    EXPECT_EQ(controller->versionText(), QStringLiteral("0.1.2+2"));
    EXPECT_TRUE(controller->isInitialized());
    EXPECT_TRUE(controller->snapshot().hasRated);
}

TEST_F(AppReviewControllerTest, TheThirdDayOfUsePromptsOnlyWhereTheStoreOffersIt) {
    runTask(controller->init());
    EXPECT_EQ(runTask(controller->recordActiveDay()), std::nullopt);
    notifications = 0;
    // 23:30 plus 40 minutes is 00:10 on 8 March, so well under 24 hours already makes a second
    // day.
    clock->advanceSeconds(40 * 60);  // past midnight: a new day
    EXPECT_EQ(runTask(controller->recordActiveDay()), std::nullopt);
    EXPECT_EQ(notifications, 1);

    // Again the same day: nothing recorded, nobody notified.
    EXPECT_EQ(runTask(controller->recordActiveDay()), std::nullopt);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(controller->snapshot().activeDates,
              (QStringList{QStringLiteral("2025-03-07"), QStringLiteral("2025-03-08")}));

    // 00:10 on 9 March is the third distinct date, which reaches the milestone.
    nextDay();
    EXPECT_EQ(runTask(controller->recordActiveDay()), ReviewTriggerReason::activeDaysMilestone(3));
    EXPECT_EQ(gateway->prompts, 1);
    EXPECT_EQ(controller->snapshot().lastPromptVersion, QStringLiteral("1.4.0+7"));
    EXPECT_EQ(controller->snapshot().lastPromptAtMillis, clock->now().millisSinceEpoch());
}

TEST_F(AppReviewControllerTest, WithoutAStorePromptTheMilestonePassesUnrecorded) {
    gateway->available = false;
    runTask(controller->init());
    // The days are 7, 8 and 9 March. The third would prompt if the store could, but here the day
    // is counted and no prompt time is stored.
    for (int day = 0; day < 3; ++day, nextDay()) EXPECT_EQ(runTask(controller->recordActiveDay()), std::nullopt);
    EXPECT_EQ(controller->snapshot().activeDaysCount(), 3);
    EXPECT_EQ(gateway->prompts, 0);
    EXPECT_EQ(controller->snapshot().lastPromptAtMillis, std::nullopt);
    EXPECT_FALSE(runTask(controller->isPlatformSupported()));
}

TEST_F(AppReviewControllerTest, CompletedTasksPromptOncePerVersionAndNeverDuringFocus) {
    runTask(controller->init());

    // Completion 1 is a milestone but falls in a focus session, completion 2 is none, and
    // completion 3 is the next one and prompts.
    focusBusy = true;  // the first milestone passes during a focus session and is not repeated
    EXPECT_EQ(runTask(controller->onTobbinTaskCompleted()), std::nullopt);
    focusBusy = false;
    EXPECT_EQ(runTask(controller->onTobbinTaskCompleted()), std::nullopt);
    EXPECT_EQ(gateway->prompts, 0);

    EXPECT_EQ(runTask(controller->onTobbinTaskCompleted()), ReviewTriggerReason::tobbinMilestone(3));
    EXPECT_EQ(gateway->prompts, 1);
    EXPECT_EQ(controller->snapshot().tobbinCompletedCount, 3);

    // The same version never prompts twice, however long ago.
    preferences->setInt(AppReviewLocalStore::kTobbinCompletedCountKey, 0);
    clock->advanceSeconds(90LL * 24 * 3600);
    EXPECT_EQ(runTask(controller->onTobbinTaskCompleted()), std::nullopt);
    EXPECT_EQ(gateway->prompts, 1);
}

TEST_F(AppReviewControllerTest, RatingFromTheStoreListingEndsAllPrompts) {
    runTask(controller->init());
    // Opening the listing is itself taken as having rated. The first completed task, otherwise a
    // milestone, then prompts nobody.
    runTask(controller->requestManualStoreReview());
    EXPECT_EQ(gateway->listings, 1);
    EXPECT_TRUE(controller->snapshot().hasRated);
    EXPECT_EQ(runTask(controller->onTobbinTaskCompleted()), std::nullopt);
    EXPECT_EQ(gateway->prompts, 0);
}

TEST_F(AppReviewControllerTest, DiagnosticsForceAPromptAndReset) {
    runTask(controller->init());
    notifications = 0;
    // Prompts without any milestone, yet records the version like an ordinary prompt.
    runTask(controller->forcePromptForTesting());
    EXPECT_EQ(gateway->prompts, 1);
    EXPECT_EQ(controller->snapshot().lastPromptVersion, QStringLiteral("1.4.0+7"));
    runTask(controller->onTobbinTaskCompleted());
    runTask(controller->resetForTesting());
    EXPECT_EQ(controller->snapshot(), AppReviewLocalSnapshot());
    // One notification each for the forced prompt, the completed task and the reset.
    EXPECT_EQ(notifications, 3);
}
