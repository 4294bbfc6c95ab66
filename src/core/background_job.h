#pragma once

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// One piece of work handed to a thread pool: `done` finishes when it has run, `take()` then gives
// its value or rethrows what it threw. Failures travel beside the future, not in it: a QFuture
// that carries an exception counts as cancelled, which its waiters treat unevenly.
template <typename R>
struct BackgroundJob {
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

template <typename Fn>
auto startBackgroundJob(QThreadPool &pool, Fn &&fn) -> BackgroundJob<std::invoke_result_t<Fn>> {
    using R = std::invoke_result_t<Fn>;
    BackgroundJob<R> job;
    job.outcome = std::make_shared<typename BackgroundJob<R>::Outcome>();
    auto promise = std::make_shared<QPromise<void>>();
    job.done = promise->future();
    promise->start();
    pool.start([promise, outcome = job.outcome, work = std::forward<Fn>(fn)]() mutable {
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
