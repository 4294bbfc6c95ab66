#include "platform/device_identity/device_identity.h"

#include "data/local/preference_store.h"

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

DeviceIdentity::DeviceIdentity(std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<Clock> clock)
    : m_preferences(std::move(preferences)), m_clock(std::move(clock)) {}

DeviceIdentity::~DeviceIdentity() = default;

QString DeviceIdentity::makeId(const Clock &clock) {
    const std::int64_t created = clock.nowUtc().microsSinceEpoch();
    const std::int64_t suffix = clock.nowUtc().microsSinceEpoch() % 1000000;
    return QStringLiteral("device_%1_%2").arg(created).arg(suffix, 6, 10, QLatin1Char('0'));
}

QCoro::Task<QString> DeviceIdentity::currentId() {
    if (m_id) co_return *m_id;
    if (const auto pending = m_pending) {
        QFuture<void> settled = pending->promise.future();
        co_await settled;
        if (pending->error) std::rethrow_exception(pending->error);
        co_return pending->id;
    }
    if (const auto stored = m_preferences->getString(kPreferenceKey); stored && !stored->isEmpty()) {
        m_id = *stored;
        co_return *m_id;
    }
    auto pending = std::make_shared<Pending>();
    m_pending = pending;
    co_return co_await createAndStore(pending);
}

QCoro::Task<QString> DeviceIdentity::createAndStore(std::shared_ptr<Pending> pending) {
    try {
        const QString id = makeId(*m_clock);
        m_preferences->setString(kPreferenceKey, id);
        co_await m_preferences->flush();
        m_id = id;
        pending->id = id;
    } catch (...) {
        pending->error = std::current_exception();
    }
    if (m_pending == pending) m_pending.reset();
    pending->promise.finish();
    if (pending->error) std::rethrow_exception(pending->error);
    co_return pending->id;
}

