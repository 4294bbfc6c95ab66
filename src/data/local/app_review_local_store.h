#pragma once

#include "domain/review/app_review.h"

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>

class PreferenceStore;

// The review state in the preference store. Without a store (a platform that has none) every
// operation gives way: the default snapshot, false, 0, and writes that do nothing.
class AppReviewLocalStore {
public:
    static inline const QString kActiveDatesKey = QStringLiteral("review.active_dates.v1");
    static inline const QString kTobbinCompletedCountKey = QStringLiteral("review.tobbin_completed_count.v1");
    static inline const QString kLastPromptTimestampKey = QStringLiteral("review.last_prompt_timestamp.v1");
    static inline const QString kLastPromptVersionKey = QStringLiteral("review.last_prompt_version.v1");
    static inline const QString kHasRatedKey = QStringLiteral("review.has_rated.v1");

    explicit AppReviewLocalStore(std::shared_ptr<PreferenceStore> store);

    QCoro::Task<AppReviewLocalSnapshot> loadSnapshot();
    // True when the day was new and has been appended.
    QCoro::Task<bool> recordActiveDate(QString day);
    // The count after adding one.
    QCoro::Task<std::int64_t> incrementTobbinCompletedCount();
    QCoro::Task<> recordPromptShown(Instant at, QString version);
    QCoro::Task<> markRated();
    QCoro::Task<> resetForTesting();

    AppReviewLocalSnapshot snapshotNow() const;

private:
    std::shared_ptr<PreferenceStore> m_store;
};
