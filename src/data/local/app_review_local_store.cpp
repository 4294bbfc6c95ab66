/*
 * Reads and updates a handful of review values, each under its own key in the preference store.
 * Every change waits for flush() before its task ends, and reads go straight to the store, since
 * no copy is held here. A null store is tested first in each operation.
 */
#include "data/local/app_review_local_store.h"

#include "data/local/preference_store.h"

#include <limits>

AppReviewLocalStore::AppReviewLocalStore(std::shared_ptr<PreferenceStore> store) : m_store(std::move(store)) {}

AppReviewLocalSnapshot AppReviewLocalStore::snapshotNow() const {
    AppReviewLocalSnapshot s;
    if (!m_store) return s;
    s.activeDates = m_store->getStringList(kActiveDatesKey).value_or(QStringList());
    // A missing count reads as 0 and a negative one is raised to 0, so a stored -3 also gives 0.
    s.tobbinCompletedCount = std::max<std::int64_t>(0, m_store->getInt(kTobbinCompletedCountKey).value_or(0));
    s.lastPromptAtMillis = m_store->getInt(kLastPromptTimestampKey);
    s.lastPromptVersion = m_store->getString(kLastPromptVersionKey);
    s.hasRated = m_store->getBool(kHasRatedKey).value_or(false);
    return s;
}

QCoro::Task<AppReviewLocalSnapshot> AppReviewLocalStore::loadSnapshot() { co_return snapshotNow(); }

QCoro::Task<bool> AppReviewLocalStore::recordActiveDate(QString day) {
    if (!m_store) co_return false;
    QStringList days = m_store->getStringList(kActiveDatesKey).value_or(QStringList());
    // Each day is kept once, compared as exact text. A repeated day returns before the write and
    // the flush.
    if (days.contains(day)) co_return false;
    days.append(day);
    m_store->setStringList(kActiveDatesKey, days);
    co_await m_store->flush();
    co_return true;
}

QCoro::Task<std::int64_t> AppReviewLocalStore::incrementTobbinCompletedCount() {
    if (!m_store) co_return 0;
    const std::int64_t current = std::max<std::int64_t>(0, m_store->getInt(kTobbinCompletedCountKey).value_or(0));
    // The count stays at the largest 64-bit value, because adding one there would be signed
    // overflow. Below that a stored 4 gives 5, and a stored -3 is first raised to 0 and gives 1.
    const std::int64_t next = current == std::numeric_limits<std::int64_t>::max() ? current : current + 1;
    m_store->setInt(kTobbinCompletedCountKey, next);
    co_await m_store->flush();
    co_return next;
}

QCoro::Task<> AppReviewLocalStore::recordPromptShown(Instant at, QString version) {
    if (!m_store) co_return;
    m_store->setString(kLastPromptVersionKey, version);
    m_store->setInt(kLastPromptTimestampKey, at.millisSinceEpoch());
    co_await m_store->flush();
}

QCoro::Task<> AppReviewLocalStore::markRated() {
    if (!m_store) co_return;
    m_store->setBool(kHasRatedKey, true);
    co_await m_store->flush();
}

QCoro::Task<> AppReviewLocalStore::resetForTesting() {
    if (!m_store) co_return;
    // Removing the keys, instead of writing defaults, makes the last prompt's time and version
    // read as absent again.
    for (const QString &key :
         {kActiveDatesKey, kTobbinCompletedCountKey, kLastPromptTimestampKey, kLastPromptVersionKey, kHasRatedKey})
        m_store->remove(key);
    co_await m_store->flush();
}
