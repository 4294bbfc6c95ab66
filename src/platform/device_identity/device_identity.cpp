/*
 * Yields one persistent id, looking first in memory, then at a creation already in flight, then in
 * the preference store, and making a new one when none of these has it. The caller that starts a
 * creation shares its outcome, an id or an error, with overlapping callers through a Pending
 * object.
 */
#include "platform/device_identity/device_identity.h"

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QCoro/QCoroFuture>
#include <exception>

const QString DeviceIdentity::kPreferenceKey = QStringLiteral("device.identity.id");

// The creation in flight: later callers wait for it instead of making ids of their own.
class DeviceIdentity::Pending {
public:
    Pending() { promise.start(); }
    QPromise<void> promise;
    QString id;
    std::exception_ptr error;
};

DeviceIdentity::DeviceIdentity(std::shared_ptr<TextValueStore> preferences, std::shared_ptr<Clock> clock)
    : m_preferences(std::move(preferences)), m_clock(std::move(clock)) {}

DeviceIdentity::~DeviceIdentity() = default;

QString DeviceIdentity::makeId(const Clock &clock) {
    const std::int64_t created = clock.nowUtc().microsSinceEpoch();
    const std::int64_t suffix = clock.nowUtc().microsSinceEpoch() % 1000000;
    // The suffix is padded to six digits: a second reading of 1700000000000042 leaves 42 and is
    // written as 000042.
    return QStringLiteral("device_%1_%2").arg(created).arg(suffix, 6, 10, QLatin1Char('0'));
}

// Every co_return below hands out a copy: QCoro 0.8 moves from a non-const lvalue given to
// co_return, which would empty the held id.
QCoro::Task<QString> DeviceIdentity::currentId() {
    if (m_id) co_return QString(*m_id);
    if (m_pending) {
        const std::shared_ptr<Pending> pending = m_pending;
        QFuture<void> settled = pending->promise.future();
        co_await settled;
        if (pending->error) std::rethrow_exception(pending->error);
        co_return QString(pending->id);
    }
    if (const auto stored = m_preferences->readText(kPreferenceKey); stored && !stored->isEmpty()) {
        m_id = *stored;
        co_return QString(*m_id);
    }
    auto pending = std::make_shared<Pending>();
    // Nothing suspends between the check of m_pending and this line, so no overlapping call can
    // start a second creation.
    m_pending = pending;
    QString id = co_await createAndStore(pending);
    co_return id;
}

QCoro::Task<QString> DeviceIdentity::createAndStore(std::shared_ptr<Pending> pending) {
    try {
        const QString id = makeId(*m_clock);
        m_preferences->writeText(kPreferenceKey, id);
        co_await m_preferences->flushWrites();
        // Set after the flush, so a failed flush leaves no cached id and the next call asks the
        // store again.
        m_id = id;
        pending->id = id;
    } catch (...) {
        pending->error = std::current_exception();
    }
    // Cleared on failure too, so a later call makes a new attempt instead of joining the settled
    // one.
    if (m_pending == pending) m_pending.reset();
    pending->promise.finish();
    if (pending->error) std::rethrow_exception(pending->error);
    co_return QString(pending->id);
}
