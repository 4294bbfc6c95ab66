#pragma once

#include <QtCore/QFuture>
#include <QtCore/QPromise>
#include <QtCore/QThreadPool>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Runs blocking file work on the global thread pool and resumes the caller on its own thread when
// it is done, so a mailbox with hundreds of files never stalls the screen. What the work throws is
// rethrown to the awaiting caller. The work must not touch objects the UI thread changes meanwhile:
// pass values in, hand values out.
template <typename Fn>
QCoro::Task<std::invoke_result_t<Fn>> runFileWork(Fn work) {
    using R = std::invoke_result_t<Fn>;
    struct Outcome {
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
        std::exception_ptr error;
    };
    auto outcome = std::make_shared<Outcome>();
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, outcome, work = std::move(work)]() mutable {
        // Failures travel in the outcome: a QFuture carrying an exception counts as cancelled.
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
    co_await done;
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<R>) co_return std::move(*outcome->value);
}
