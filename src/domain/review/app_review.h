#pragma once

#include "core/instant.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>
#include <optional>

// The stored review state, as one immutable copy.
struct AppReviewLocalSnapshot {
    QStringList activeDates;  // "YYYY-MM-DD", in the order recorded
    std::int64_t tobbinCompletedCount = 0;
    std::optional<std::int64_t> lastPromptAtMillis;
    std::optional<QString> lastPromptVersion;
    bool hasRated = false;

    qsizetype activeDaysCount() const { return activeDates.size(); }
    // Local time; none when never prompted (or when the stored number is no representable time).
    std::optional<Instant> lastPromptAt() const;

    friend bool operator==(const AppReviewLocalSnapshot &, const AppReviewLocalSnapshot &) = default;
};

// The day text of a time as it stands: four-digit year, two-digit month and day, joined by "-".
QString reviewDayText(const Instant &time);

// Why the store-review prompt is due: a supervisor-completion milestone or an active-days milestone.
class ReviewTriggerReason {
public:
    enum class Kind { tobbinMilestone, activeDaysMilestone };

    static ReviewTriggerReason tobbinMilestone(std::int64_t count) {
        return ReviewTriggerReason(Kind::tobbinMilestone, count);
    }
    static ReviewTriggerReason activeDaysMilestone(std::int64_t days) {
        return ReviewTriggerReason(Kind::activeDaysMilestone, days);
    }

    Kind kind() const { return m_kind; }
    // The completed-task count of a tobbin milestone, or the active days of a days milestone.
    std::int64_t value() const { return m_value; }
    // "TobbinMilestoneTriggerReason(count: 3)" or "ActiveDaysMilestoneTriggerReason(days: 7)".
    QString toString() const;

    friend bool operator==(const ReviewTriggerReason &, const ReviewTriggerReason &) = default;

private:
    ReviewTriggerReason(Kind kind, std::int64_t value) : m_kind(kind), m_value(value) {}
    Kind m_kind;
    std::int64_t m_value;
};

// What the review rule is asked with.
struct AppReviewTriggerInputs {
    bool reviewAvailable = false;
    bool hasRated = false;
    bool focusSessionRunning = false;
    QString currentVersion;
    std::optional<QString> lastPromptVersion;
    std::optional<Instant> lastPromptAt;
    std::int64_t tobbinCompletedCount = 0;
    std::int64_t activeDaysCount = 0;
    Instant now;
};

// When to ask for a rating: after the 1st and 3rd completed supervisor task or on the 3rd and 7th
// day of use, never twice for one version, never within 30 days of the last prompt, never after
// rating, never during a focus session, and only where an in-app review exists.
struct AppReviewPolicy {
    static constexpr std::int64_t kTobbinCompletionMilestones[] = {1, 3};
    static constexpr std::int64_t kActiveDayMilestones[] = {3, 7};
    static constexpr std::int64_t kMinimumPromptIntervalMicros = 30LL * 24 * 3600 * 1000 * 1000;

    static std::optional<ReviewTriggerReason> evaluateTrigger(const AppReviewTriggerInputs &in);
};
