/*
 * Keeps each id's progress in three sets: arm() enters it as armed, release() marks it released
 * and calls its listener before sending the signal, and markCompleted() moves it to the completed
 * set, which arm() and release() check first. One timer per armed id calls release() when nobody
 * else has. shouldPlay() and isAwaitingAppear() only read the sets.
 */
#include "features/todos/lists/todo_appear_gate.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtQml/QQmlEngine>

TodoAppearGate::TodoAppearGate(QObject *parent) : QObject(parent) {}

TodoAppearGate *TodoAppearGate::instance() {
    static TodoAppearGate *gate = [] {
        auto *made = new TodoAppearGate(QCoreApplication::instance());
        // The static pointer outlives any one engine, so the engine must not take ownership and
        // delete the gate along with itself.
        QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
        return made;
    }();
    return gate;
}

TodoAppearGate *TodoAppearGate::create(QQmlEngine *, QJSEngine *) { return instance(); }

void TodoAppearGate::cancelFallback(const QString &id) {
    if (QTimer *timer = m_fallbackTimers.take(id)) timer->deleteLater();
}

void TodoAppearGate::arm(const QString &id) {
    if (id.isEmpty() || m_completed.contains(id)) return;
    m_armed.insert(id);
    m_released.remove(id);
    // Arming again restarts the full wait. Without this the older timer would keep running and
    // release the id early.
    cancelFallback(id);
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, id, timer] {
        if (m_fallbackTimers.value(id) == timer) m_fallbackTimers.remove(id);
        timer->deleteLater();
        release(id);
    });
    m_fallbackTimers.insert(id, timer);
    timer->start(kFallbackMs);
}

void TodoAppearGate::release(const QString &id) {
    // A released id stays armed, because shouldPlay() needs both; releasing it again before
    // markCompleted() notifies again.
    if (!m_armed.contains(id) || m_completed.contains(id)) return;
    cancelFallback(id);
    m_released.insert(id);
    if (const auto it = m_listeners.constFind(id); it != m_listeners.cend() && it->listener) {
        const Listener listener = it->listener;  // it may remove itself
        listener();
    }
    emit released(id);
}

void TodoAppearGate::markCompleted(const QString &id) {
    cancelFallback(id);
    m_completed.insert(id);
    m_armed.remove(id);
    m_released.remove(id);
    m_listeners.remove(id);
}

bool TodoAppearGate::shouldPlay(const QString &id) const {
    return m_armed.contains(id) && m_released.contains(id) && !m_completed.contains(id);
}

bool TodoAppearGate::isAwaitingAppear(const QString &id) const {
    return m_armed.contains(id) && !m_completed.contains(id);
}

int TodoAppearGate::addListener(const QString &id, Listener listener) {
    const int token = m_nextToken++;
    m_listeners.insert(id, {token, std::move(listener)});
    return token;
}

void TodoAppearGate::removeListener(const QString &id, int token) {
    // With token 1 replaced by token 2 under the same id, a late removal with token 1 leaves the
    // newer listener in place.
    if (const auto it = m_listeners.find(id); it != m_listeners.end() && it->token == token) m_listeners.erase(it);
}

void TodoAppearGate::resetForTesting() {
    for (QTimer *timer : std::as_const(m_fallbackTimers)) timer->deleteLater();
    m_fallbackTimers.clear();
    m_armed.clear();
    m_released.clear();
    m_completed.clear();
    m_listeners.clear();
}
