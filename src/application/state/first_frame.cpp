/*
 * Guards the first frame with one shared signal, replaced only once it is set or gone.
 */
#include "application/state/first_frame.h"

#include "application/state/ready_signal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>

namespace {

QPointer<ReadySignal> g_gate;  // lives with the application object

}  // namespace

namespace first_frame {

void hold() {
    if (!isHeld()) g_gate = new ReadySignal(QCoreApplication::instance());
}

void release() {
    if (g_gate) g_gate->set();
}

bool isHeld() { return g_gate && !g_gate->isSet(); }

QCoro::Task<> wait() {
    if (!isHeld()) co_return;
    // A later hold() may replace g_gate; this waiter stays with its own gate.
    const QPointer<ReadySignal> gate = g_gate;
    co_await gate->wait();
}

}  // namespace first_frame
