/*
 * Keeps the review counters and the version text current and, after a new day or a completed task,
 * hands them to AppReviewPolicy, which decides whether to ask for a review. The store holds the
 * counters; m_snapshot is a copy reloaded after each write, so the rule reads what was saved.
 * changed() is emitted only once that copy is fresh, and signalMovedProperties() turns it into the
 * property signals. init() belongs before the counting calls: until it ends, the rule and the
 * prompt record work with the fallback version.
 */
#include "application/state/app_review_controller.h"

#include "application/state/moved_signal.h"

#include "core/clock.h"
#include "data/platform_review/app_review_gateway.h"
#include "data/remote/package_info.h"

#include <QCoro/QCoroSignal>

namespace {

// The outcome of a package-information read that may never answer.
class PackageInfoRead : public QObject {
    Q_OBJECT
public:
    // Still empty once finished is set when the read failed.
    std::optional<PackageInfo> info;
    bool finished = false;
signals:
    void done();
};

// Both pointers are taken by value so that the coroutine shares their ownership: it goes on after
// runInit() has stopped waiting, and a late answer still has an object to land in.
QCoro::Task<> readPackageInfo(std::shared_ptr<PackageInfoSource> source, std::shared_ptr<PackageInfoRead> read) {
    try {
        read->info = co_await source->read();
    } catch (...) {
        read->info.reset();
    }
    // Set before the signal, because runInit() tests it as soon as done() wakes it.
    read->finished = true;
    emit read->done();
}

}  // namespace

AppReviewController::AppReviewController(BusyQuery isFocusBusy, std::shared_ptr<PreferenceStore> preferences,
                                         std::shared_ptr<AppReviewGateway> gateway,
                                         std::shared_ptr<PackageInfoSource> packageInfo, std::shared_ptr<Clock> clock,
                                         QObject *parent)
    : QObject(parent),
      m_isFocusBusy(std::move(isFocusBusy)),
      m_store(std::move(preferences)),
      m_gateway(gateway ? std::move(gateway) : std::make_shared<InAppReviewGateway>()),
      m_packageInfo(packageInfo ? std::move(packageInfo) : std::make_shared<BuildPackageInfoSource>()),
      m_clock(clock ? std::move(clock) : Clock::system()) {
    // Filled before connecting, so the first changed() is compared with the state at construction:
    // not initialized, version 0.1.2+2.
    m_told = {isInitialized(), versionText()};
    connect(this, &AppReviewController::changed, this, &AppReviewController::signalMovedProperties);
}

AppReviewController::~AppReviewController() = default;

QCoro::Task<> AppReviewController::init() {
    if (m_initialized) co_return;
    // Calls made while the first one runs share it, so the version is read once.
    if (!m_pendingInit) m_pendingInit = std::make_shared<QCoro::Task<>>(runInit());
    const auto pending = m_pendingInit;
    co_await *pending;
}

void AppReviewController::signalMovedProperties() {
    signalIfMoved(this, m_told.initialized, isInitialized(), &AppReviewController::initializedChanged);
    signalIfMoved(this, m_told.versionText, versionText(), &AppReviewController::versionTextChanged);
}

QCoro::Task<> AppReviewController::runInit() {
    auto read = std::make_shared<PackageInfoRead>();
    readPackageInfo(m_packageInfo, read);
    // A read that finished without suspending has already emitted done(), so waiting for the
    // signal now would last the whole timeout. The flag, not the result of the wait, tells an
    // answer from a timeout.
    if (!read->finished) co_await qCoro(read.get(), &PackageInfoRead::done, m_packageInfoTimeout);
    if (read->finished) {
        // Version 1.4.0 with build number 7 gives 1.4.0+7. A failed read leaves the initial
        // fallback text in place.
        if (read->info) m_versionText = read->info->version + QLatin1Char('+') + read->info->buildNumber;
    } else {
        m_versionText =
            kFallbackVersion + QLatin1Char('+') + kFallbackBuildNumber;  // the platform did not answer in time
    }
    m_snapshot = co_await m_store.loadSnapshot();
    m_initialized = true;
    emit changed();
}

QCoro::Task<std::optional<ReviewTriggerReason>> AppReviewController::recordActiveDay() {
    // One instant serves the day, the rule and the prompt record, even if midnight passes during
    // the awaits.
    const Instant now = m_clock->now();
    const bool isNewDay = co_await m_store.recordActiveDate(reviewDayText(now));
    m_snapshot = co_await m_store.loadSnapshot();
    if (!isNewDay) co_return std::nullopt;
    emit changed();
    co_return co_await evaluateAndPrompt(now);
}

QCoro::Task<std::optional<ReviewTriggerReason>> AppReviewController::onTobbinTaskCompleted() {
    const Instant now = m_clock->now();
    co_await m_store.incrementTobbinCompletedCount();
    m_snapshot = co_await m_store.loadSnapshot();
    emit changed();
    co_return co_await evaluateAndPrompt(now);
}

QCoro::Task<std::optional<ReviewTriggerReason>> AppReviewController::evaluateAndPrompt(Instant now) {
    AppReviewTriggerInputs inputs;
    inputs.reviewAvailable = co_await m_gateway->isAvailable();
    // Asked after the gateway has answered, so a session begun during that wait still counts.
    // Without a query, nothing counts as busy.
    inputs.focusSessionRunning = m_isFocusBusy && m_isFocusBusy();
    inputs.hasRated = m_snapshot.hasRated;
    inputs.currentVersion = m_versionText;
    inputs.lastPromptVersion = m_snapshot.lastPromptVersion;
    inputs.lastPromptAt = m_snapshot.lastPromptAt();
    inputs.tobbinCompletedCount = m_snapshot.tobbinCompletedCount;
    inputs.activeDaysCount = m_snapshot.activeDaysCount();
    inputs.now = now;
    const std::optional<ReviewTriggerReason> reason = AppReviewPolicy::evaluateTrigger(inputs);
    if (!reason) co_return std::nullopt;
    // Requested before it is recorded: if the request raises, the stored version and time of the
    // last prompt stay as they were.
    co_await m_gateway->requestReview();
    co_await m_store.recordPromptShown(now, m_versionText);
    co_await reload();
    co_return reason;
}

QCoro::Task<bool> AppReviewController::isPlatformSupported() { co_return co_await m_gateway->isAvailable(); }

QCoro::Task<> AppReviewController::requestManualStoreReview() {
    co_await m_gateway->openStoreListing();
    co_await m_store.markRated();
    co_await reload();
}

QCoro::Task<> AppReviewController::forcePromptForTesting() {
    co_await m_gateway->requestReview();
    // Recorded just as evaluateAndPrompt() does, so later evaluations take a forced prompt for the
    // last one shown.
    co_await m_store.recordPromptShown(m_clock->now(), m_versionText);
    co_await reload();
}

QCoro::Task<> AppReviewController::resetForTesting() {
    co_await m_store.resetForTesting();
    co_await reload();
}

QCoro::Task<> AppReviewController::reload() {
    m_snapshot = co_await m_store.loadSnapshot();
    emit changed();
}

#include "app_review_controller.moc"
