#include "app/app_timers.h"

#include <QtCore/QTimer>
#include <coroutine>

namespace {

class QtAppTimer final : public AppTimer {
public:
    QtAppTimer(std::chrono::milliseconds interval, bool single, std::function<void()> fire) {
        m_timer.setSingleShot(single);
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, [fire = std::move(fire)] { fire(); });
        m_timer.start();
    }
    void cancel() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class QtTimerFactory final : public TimerFactory {
public:
    std::unique_ptr<AppTimer> oneShot(std::chrono::milliseconds delay, std::function<void()> fire) override {
        return std::make_unique<QtAppTimer>(delay, true, std::move(fire));
    }
    std::unique_ptr<AppTimer> periodic(std::chrono::milliseconds interval, std::function<void()> fire) override {
        return std::make_unique<QtAppTimer>(interval, false, std::move(fire));
    }
};

// Resumed straight from the timer's callback; the timer lives in the waiting frame.
struct DelayState {
    bool fired = false;
    std::coroutine_handle<> waiter;
};

// Holds a plain pointer: g++ 12 may destroy an awaiter temporary twice, so it must own nothing.
struct DelayAwaiter {
    DelayState *state;
    bool await_ready() const noexcept { return state->fired; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    void await_resume() const noexcept {}
};

// Outside the coroutine: g++ 12 mishandles a lambda turned into a std::function inside one.
std::unique_ptr<AppTimer> startDelay(TimerFactory &factory, std::chrono::milliseconds delay,
                                     const std::shared_ptr<DelayState> &state) {
    return factory.oneShot(delay, [state] {
        state->fired = true;
        if (auto waiter = std::exchange(state->waiter, {})) waiter.resume();
    });
}

}  // namespace

QCoro::Task<> TimerFactory::delay(std::chrono::milliseconds delay) {
    const auto state = std::make_shared<DelayState>();
    const auto timer = startDelay(*this, delay, state);
    co_await DelayAwaiter{state.get()};
}

std::shared_ptr<TimerFactory> TimerFactory::system() {
    static const auto factory = std::make_shared<QtTimerFactory>();
    return factory;
}
