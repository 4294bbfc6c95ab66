#pragma once

#include <QtCore/QFuture>
#include <QtCore/QObject>
#include <QtCore/QPromise>
#include <QtCore/QTimer>
#include <chrono>
#include <memory>

// Finishes when `sender` emits `signal` or after `timeout`, whichever comes first. QCoro's own
// signal awaiter with a time-out resumes on the timer while the signal's queued call may still be
// on its way, which then runs on the awaiter already gone; here both only finish a shared promise.
template <typename Sender, typename Signal>
QFuture<void> signalOrTimeout(Sender *sender, Signal signal, std::chrono::milliseconds timeout) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    auto connection = std::make_shared<QMetaObject::Connection>();
    const auto finish = [promise, connection] {
        QObject::disconnect(*connection);
        if (!promise->future().isFinished()) promise->finish();
    };
    *connection = QObject::connect(sender, signal, sender, finish);
    QTimer::singleShot(timeout, sender, finish);
    return promise->future();
}
