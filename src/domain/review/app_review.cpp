/*
 * Decides whether a rating prompt is due and which milestone caused it, and converts stored prompt
 * times and days for use around that decision. evaluateTrigger depends on its inputs alone: the
 * blocking conditions are tested first, then the milestones.
 */
#include "domain/review/app_review.h"

#include <algorithm>

namespace {
// Milliseconds for years 1 to 9999: the range a stored prompt time can sensibly hold.
constexpr std::int64_t kEarliestMillis = -62135596800000LL;
constexpr std::int64_t kLatestMillis = 253402300799999LL;

template <std::size_t N>
bool isIn(const std::int64_t (&set)[N], std::int64_t v) {
    return std::find(std::begin(set), std::end(set), v) != std::end(set);
}
}  // namespace

std::optional<Instant> AppReviewLocalSnapshot::lastPromptAt() const {
    // The range is tested before the multiplication by 1000, which could overflow for larger
    // stored numbers.
    if (!lastPromptAtMillis || *lastPromptAtMillis < kEarliestMillis || *lastPromptAtMillis > kLatestMillis)
        return std::nullopt;
    return Instant::fromMicrosLocal(*lastPromptAtMillis * 1000);
}

QString reviewDayText(const Instant &time) {
    const auto f = time.fields();
    return QStringLiteral("%1-%2-%3")
        .arg(f.year, 4, 10, QLatin1Char('0'))
        .arg(f.month, 2, 10, QLatin1Char('0'))
        .arg(f.day, 2, 10, QLatin1Char('0'));
}

QString ReviewTriggerReason::toString() const {
    if (m_kind == Kind::tobbinMilestone) return QStringLiteral("TobbinMilestoneTriggerReason(count: %1)").arg(m_value);
    return QStringLiteral("ActiveDaysMilestoneTriggerReason(days: %1)").arg(m_value);
}

std::optional<ReviewTriggerReason> AppReviewPolicy::evaluateTrigger(const AppReviewTriggerInputs &in) {
    if (!in.reviewAvailable || in.hasRated || in.focusSessionRunning) return std::nullopt;
    if (in.lastPromptVersion && *in.lastPromptVersion == in.currentVersion) return std::nullopt;
    // A gap of exactly 30 days is enough.
    if (in.lastPromptAt && in.lastPromptAt->microsTo(in.now) < kMinimumPromptIntervalMicros) return std::nullopt;
    // Milestones match exactly: a count of 2 or 4 gives nothing here. When both kinds are due, as
    // with 3 tasks and 3 active days, the task milestone is the one reported.
    if (isIn(kTobbinCompletionMilestones, in.tobbinCompletedCount))
        return ReviewTriggerReason::tobbinMilestone(in.tobbinCompletedCount);
    if (isIn(kActiveDayMilestones, in.activeDaysCount))
        return ReviewTriggerReason::activeDaysMilestone(in.activeDaysCount);
    return std::nullopt;
}
