#pragma once

#include "core/background_job.h"

#include <QtCore/QThreadPool>
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <type_traits>

// Runs blocking file work on the global thread pool and resumes the caller on its own thread when
// it is done, so a mailbox with hundreds of files never stalls the screen. What the work throws is
// rethrown to the awaiting caller. The work must not touch objects the UI thread changes meanwhile:
// pass values in, hand values out.
//
// Keep the task in a named variable before awaiting it (`auto work = runFileWork(...); co_await
// work;`): g++ 12 destroys a lambda temporary inside a co_await full-expression twice.
template <typename Fn>
QCoro::Task<std::invoke_result_t<Fn>> runFileWork(Fn work) {
    auto job = startBackgroundJob(*QThreadPool::globalInstance(), std::move(work));
    co_await job.done;
    co_return job.take();
}
