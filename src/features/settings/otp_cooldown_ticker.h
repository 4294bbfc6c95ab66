#pragma once

#include "core/instant.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <memory>
#include <optional>

class Clock;

// The resend cooldown of a form that e-mails codes: the time of the last request and a one-second
// tick while seconds remain, so the resend label counts down. Lives as long as its form: a new form
// may request a code at once.
class OtpCooldownTicker : public QObject {
    Q_OBJECT

public:
    explicit OtpCooldownTicker(QObject *parent = nullptr);

    // The clock forms read; tests put a FakeClock here.
    static void setDefaultClock(std::shared_ptr<Clock> clock);
    static std::shared_ptr<Clock> defaultClock();
    void setClock(std::shared_ptr<Clock> clock) { m_clock = std::move(clock); }

    int remainingSeconds() const;
    // Records now as the last request and ticks until no second remains.
    void start();
    // Raises a StateError with the wait message while seconds remain.
    void ensureCanSend() const;
    // "Resend code" or "Resend code (42s)" in the current language.
    QString resendLabel() const;
    bool isTicking() const { return m_timer.isActive(); }
    // What the timer runs each second.
    void tick();

signals:
    void ticked();

private:
    std::shared_ptr<Clock> m_clock;
    std::optional<Instant> m_lastRequestedAt;
    QTimer m_timer;
};
