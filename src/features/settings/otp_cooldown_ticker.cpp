/*
 * Measures the wait between two code requests. Starting stores the clock's current time and runs a
 * one-second timer, but the seconds left are computed from the stored time on each read, so a late
 * or missed tick cannot distort them. The timer only drives the `ticked` signal that tells
 * listeners to read again.
 */
#include "features/settings/otp_cooldown_ticker.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/otp_send_cooldown.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

namespace {
std::shared_ptr<Clock> &sharedClock() {
    static std::shared_ptr<Clock> clock = Clock::system();
    return clock;
}
using l10n::texts;
QHash<QString, QString> secondsArg(int seconds) { return {{QStringLiteral("seconds"), QString::number(seconds)}}; }
}  // namespace

// The shared clock is copied here, so a later setDefaultClock() affects new tickers and leaves
// existing ones alone.
OtpCooldownTicker::OtpCooldownTicker(QObject *parent) : QObject(parent), m_clock(sharedClock()) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &OtpCooldownTicker::tick);
}

void OtpCooldownTicker::setDefaultClock(std::shared_ptr<Clock> clock) {
    // Passing null restores the system clock.
    sharedClock() = clock ? std::move(clock) : Clock::system();
}

std::shared_ptr<Clock> OtpCooldownTicker::defaultClock() { return sharedClock(); }

int OtpCooldownTicker::remainingSeconds() const {
    return OtpSendCooldown::remainingSeconds(m_lastRequestedAt, m_clock->nowUtc());
}

void OtpCooldownTicker::start() {
    m_lastRequestedAt = m_clock->nowUtc();
    m_timer.start();
    emit ticked();
}

void OtpCooldownTicker::tick() {
    // The signal follows even when the timer has just stopped, so the label gets back to its form
    // without seconds.
    if (remainingSeconds() == 0) m_timer.stop();
    emit ticked();
}

void OtpCooldownTicker::ensureCanSend() const {
    const int left = remainingSeconds();
    if (left >= 1) throw StateError(texts().text(QStringLiteral("authWaitBeforeResend"), secondsArg(left)));
}

QString OtpCooldownTicker::resendLabel() const {
    const int left = remainingSeconds();
    return left == 0 ? texts().text(QStringLiteral("authResend"))
                     : texts().text(QStringLiteral("authResendIn"), secondsArg(left));
}
