#pragma once

#include "core/app_constants.h"
#include "core/instant.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <exception>
#include <memory>
#include <string>

class Clock;
class QTimer;

// A focus-session step that does not apply in the current phase.
class SessionTransitionException : public std::exception {
public:
    explicit SessionTransitionException(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The focus session. Nothing starts a session, so the phase stays idle; what the rest of the app
// uses is whether a session is under way and the notification once a second, which rebuilds the
// views that listen (the home page's time-dependent texts).
class FocusSessionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application root")
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)
    Q_PROPERTY(int remainingFocusSeconds READ remainingFocusSeconds NOTIFY remainingFocusSecondsChanged)

public:
    static constexpr int kFocusMinutes = 25;
    static inline const QString kNoSessionMessage = QStringLiteral("当前没有进行中的修行会话。");

    // Starts ticking at once. The interval is a second; tests may shorten it.
    explicit FocusSessionController(std::shared_ptr<Clock> clock = nullptr,
                                    std::chrono::milliseconds tickInterval = std::chrono::seconds(1),
                                    QObject *parent = nullptr);
    ~FocusSessionController() override;

    SessionPhase phase() const { return m_phase; }
    // Focusing or paused: the store-review prompt waits while this holds.
    bool isRunning() const { return m_phase == SessionPhase::focusing || m_phase == SessionPhase::paused; }
    // The home page also counts a break suggestion as a session.
    bool isActive() const { return m_phase != SessionPhase::idle; }
    std::chrono::minutes remainingFocus() const { return std::chrono::minutes(m_focusMinutes); }
    int remainingFocusSeconds() const { return m_focusMinutes * 60; }
    // The local time of the last tick.
    Instant clock() const { return m_lastTick; }
    bool isTicking() const;
    std::chrono::milliseconds tickInterval() const;

    // Stops the ticker, then lets go of every listener.
    void dispose();

signals:
    void changed();
    // The change signal of each QML property above, emitted only when its value moved, so a
    // binding re-evaluates only for what it reads. `changed()` stays the one signal for the root.
    void runningChanged();
    void activeChanged();
    void remainingFocusSecondsChanged();

private:
    void tick();
    void finish();
    // Runs a phase change; a step that does not apply is dropped, anything else passes on.
    template <typename Step>
    void transition(Step step);

    std::shared_ptr<Clock> m_clock;
    SessionPhase m_phase = SessionPhase::idle;
    int m_focusMinutes = kFocusMinutes;
    Instant m_lastTick;
    QTimer *m_ticker;
    bool m_disposed = false;
    // What each property signal last told; checked after every `changed()`.
    struct Told {
        bool running;
        bool active;
        int remainingFocusSeconds;
    } m_told;
    void signalMovedProperties();
};
