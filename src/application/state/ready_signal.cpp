/*
 * A latch for coroutines: each wait returns at once when it is set, else suspends until fired().
 */
#include "application/state/ready_signal.h"

#include <QCoro/QCoroSignal>
#include <QtCore/QPointer>

void ReadySignal::set() {
    if (m_set) return;
    // Set first, so waiters resumed by fired() already see isSet() true.
    m_set = true;
    emit fired();
}

QCoro::Task<> ReadySignal::wait() {
    if (m_set) co_return;
    co_await qCoro(this, &ReadySignal::fired);
}

QCoro::Task<bool> ReadySignal::wait(std::chrono::milliseconds timeout) {
    if (m_set) co_return true;
    const auto result = co_await qCoro(this, &ReadySignal::fired, timeout);
    co_return result.has_value() || m_set;
}
