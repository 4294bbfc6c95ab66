#pragma once

#include <QtCore/QObject>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Tells waiters that a shared result is ready.
class SharedFutureNotifier : public QObject {
    Q_OBJECT
signals:
    void ready();
};

// The result of one asynchronous creation that any number of callers may await, before or after it
// completes. Copies share the same result.
template <typename T>
class SharedFuture {
public:
    SharedFuture() = default;

    static SharedFuture fromValue(T value) {
        SharedFuture f;
        f.m_state = std::make_shared<State>();
        f.m_state->value = std::move(value);
        f.m_state->done = true;
        return f;
    }

    // Starts the task at once; its result or failure is kept for every waiter.
    static SharedFuture start(QCoro::Task<T> task) {
        SharedFuture f;
        f.m_state = std::make_shared<State>();
        settle(f.m_state, std::move(task));  // runs on; the state keeps what it needs
        return f;
    }

    bool isValid() const { return m_state != nullptr; }
    bool isReady() const { return m_state && m_state->done; }

    QCoro::Task<T> get() const {
        auto state = m_state;
        if (!state->done) co_await qCoro(&state->notifier, &SharedFutureNotifier::ready);
        if (state->error) std::rethrow_exception(state->error);
        co_return T(*state->value);  // a copy: co_return of an lvalue would move from it
    }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        SharedFutureNotifier notifier;
    };

    static QCoro::Task<> settle(std::shared_ptr<State> state, QCoro::Task<T> task) {
        try {
            state->value = co_await std::move(task);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        emit state->notifier.ready();
    }

    std::shared_ptr<State> m_state;
};
