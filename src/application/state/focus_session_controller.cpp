/*
 * Runs a repeating timer that records the time and emits changed() on each tick. That signal also
 * drives signalMovedProperties(), which compares the QML properties with the values last told and
 * signals those that moved. Phase steps go through transition(), which swallows only
 * SessionTransitionException.
 */
#include "application/state/focus_session_controller.h"

#include "application/state/moved_signal.h"

#include "core/clock.h"

#include <QtCore/QTimer>

FocusSessionController::FocusSessionController(std::shared_ptr<Clock> clock, std::chrono::milliseconds tickInterval,
                                               QObject *parent)
    : QObject(parent), m_clock(clock ? std::move(clock) : Clock::system()), m_ticker(new QTimer(this)) {
    // Filled before the first tick, so the comparison starts from the real values (1500 remaining
    // seconds for 25 minutes) and signals no false move.
    m_told = {isRunning(), isActive(), remainingFocusSeconds()};
    connect(this, &FocusSessionController::changed, this, &FocusSessionController::signalMovedProperties);
    m_lastTick = m_clock->now();
    m_ticker->setInterval(tickInterval);
    connect(m_ticker, &QTimer::timeout, this, &FocusSessionController::tick);
    m_ticker->start();
}

void FocusSessionController::signalMovedProperties() {
    signalIfMoved(this, m_told.running, isRunning(), &FocusSessionController::runningChanged);
    signalIfMoved(this, m_told.active, isActive(), &FocusSessionController::activeChanged);
    signalIfMoved(this, m_told.remainingFocusSeconds, remainingFocusSeconds(),
                  &FocusSessionController::remainingFocusSecondsChanged);
}

FocusSessionController::~FocusSessionController() = default;

bool FocusSessionController::isTicking() const { return m_ticker->isActive(); }

std::chrono::milliseconds FocusSessionController::tickInterval() const { return m_ticker->intervalAsDuration(); }

void FocusSessionController::tick() {
    if (m_disposed) return;
    m_lastTick = m_clock->now();
    if (m_phase == SessionPhase::focusing && remainingFocus().count() == 0) finish();
    emit changed();  // every tick, also when nothing changed: listeners show the passing time
}

template <typename Step>
void FocusSessionController::transition(Step step) {
    try {
        step();
    } catch (const SessionTransitionException &) {
        // Not applicable in this phase: nothing to do.
    }
}

void FocusSessionController::finish() {
    transition([this] {
        m_lastTick = m_clock->now();
        throw SessionTransitionException(kNoSessionMessage);
    });
}

void FocusSessionController::dispose() {
    m_ticker->stop();
    // Keeps a tick that still arrives from doing anything. The disconnect below also cuts the link
    // to signalMovedProperties(), so the property signals driven by changed() end with it.
    m_disposed = true;
    disconnect(this, &FocusSessionController::changed, nullptr, nullptr);
}
