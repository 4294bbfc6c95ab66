#pragma once

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class QQmlEngine;
class QJSEngine;
class QTimer;

// Lets the card of a just-created todo fade in once the editor that made it has closed. The
// editor arms the id as it saves and releases it 280 ms after its sheet closed; a card built for
// an armed id waits, invisible, until the release (or 900 ms after arming at the latest), plays
// its appear animation once and marks the id completed. One gate for the whole run; a completed
// id never plays again.
class TodoAppearGate : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int kFallbackMs = 900;
    static constexpr int kReleaseDelayMs = 280;

    static TodoAppearGate *instance();
    static TodoAppearGate *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void arm(const QString &id);
    Q_INVOKABLE void release(const QString &id);
    Q_INVOKABLE void markCompleted(const QString &id);
    Q_INVOKABLE bool shouldPlay(const QString &id) const;
    Q_INVOKABLE bool isAwaitingAppear(const QString &id) const;

    // One listener per id (a later one replaces it); removeListener only drops the given token's.
    using Listener = std::function<void()>;
    int addListener(const QString &id, Listener listener);
    void removeListener(const QString &id, int token);

    void resetForTesting();

signals:
    // An armed id may play now: the cards in QML listen here.
    void released(const QString &id);

private:
    explicit TodoAppearGate(QObject *parent = nullptr);
    void cancelFallback(const QString &id);

    struct Registered {
        int token = 0;
        Listener listener;
    };
    QSet<QString> m_armed;
    QSet<QString> m_released;
    QSet<QString> m_completed;
    QHash<QString, Registered> m_listeners;
    QHash<QString, QTimer *> m_fallbackTimers;
    int m_nextToken = 1;
};
