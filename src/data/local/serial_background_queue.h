#pragma once

#include "core/background_job.h"

#include <QtCore/QThreadPool>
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
    using Job = BackgroundJob<R>;

    SerialBackgroundQueue() { m_pool.setMaxThreadCount(1); }
    ~SerialBackgroundQueue() { m_pool.waitForDone(); }
    SerialBackgroundQueue(const SerialBackgroundQueue &) = delete;
    SerialBackgroundQueue &operator=(const SerialBackgroundQueue &) = delete;

    template <typename Fn>
    auto submit(Fn &&fn) -> Job<std::invoke_result_t<Fn>> {
        return startBackgroundJob(m_pool, std::forward<Fn>(fn));
    }

    void waitForIdle() { m_pool.waitForDone(); }

private:
    QThreadPool m_pool;
};
