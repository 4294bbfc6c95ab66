#pragma once

#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>

// A started timer. Destroying it cancels it.
class AppTimer {
public:
    virtual ~AppTimer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// Where the root's timers and waits come from, so tests can drive them with a fake clock.
class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<AppTimer> oneShot(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual std::unique_ptr<AppTimer> periodic(std::chrono::milliseconds interval, std::function<void()> fire) = 0;
    // Completes after `delay`, through a one-shot timer of this factory.
    QCoro::Task<> delay(std::chrono::milliseconds delay);

    // QTimer-based timers on the calling thread's event loop.
    static std::shared_ptr<TimerFactory> system();
};
