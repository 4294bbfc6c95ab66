#pragma once

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Runs jobs one after another, in the order they were handed in, on one background thread, so
// file work never blocks the screen and two writes of one file never interleave. The destructor
// waits for every job.
//
//   auto job = queue.submit([=] { return readFile(path); });
//   co_await job.done;        // needs <QCoro/QCoroFuture>
//   co_return job.take();     // the job's value, or what it threw, rethrown here
//
// Keep the job in a named variable: g++ 12 mishandles temporaries that live across a co_await
// inside one full-expression.
class SerialBackgroundQueue {
public:
    template <typename R>
    struct Job {
        struct Outcome {
            std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
            std::exception_ptr error;
        };
        QFuture<void> done;
        std::shared_ptr<Outcome> outcome;

        // Call once `done` has finished.
        R take() {
            if (outcome->error) std::rethrow_exception(outcome->error);
            if constexpr (!std::is_void_v<R>) return std::move(*outcome->value);
        }
    };

    SerialBackgroundQueue() { m_pool.setMaxThreadCount(1); }
    ~SerialBackgroundQueue() { m_pool.waitForDone(); }
    SerialBackgroundQueue(const SerialBackgroundQueue &) = delete;
    SerialBackgroundQueue &operator=(const SerialBackgroundQueue &) = delete;

    template <typename Fn>
    auto submit(Fn &&fn) -> Job<std::invoke_result_t<Fn>> {
        using R = std::invoke_result_t<Fn>;
        Job<R> job;
        job.outcome = std::make_shared<typename Job<R>::Outcome>();
        // Failures travel in the outcome, not in the future: a QFuture that carries an exception
        // counts as cancelled, which its waiters treat unevenly.
        auto promise = std::make_shared<QPromise<void>>();
        job.done = promise->future();
        promise->start();
        m_pool.start([promise, outcome = job.outcome, work = std::forward<Fn>(fn)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    work();
                    outcome->value = true;
                } else {
                    outcome->value.emplace(work());
                }
            } catch (...) {
                outcome->error = std::current_exception();
            }
            promise->finish();
        });
        return job;
    }

    void waitForIdle() { m_pool.waitForDone(); }

private:
    QThreadPool m_pool;
};
