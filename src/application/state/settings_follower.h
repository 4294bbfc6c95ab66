#pragma once

#include "application/state/settings_controller.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <initializer_list>

// A receiver's connections to the change signals of the settings it reads, so that it refreshes
// for those and nothing else, and can drop them all when it is given other settings.
class SettingsFollower {
public:
    using Signal = void (SettingsController::*)();

    SettingsFollower() = default;
    SettingsFollower(const SettingsFollower &) = delete;
    SettingsFollower &operator=(const SettingsFollower &) = delete;
    ~SettingsFollower() { stop(); }

    // Replaces what was followed; null settings follow nothing.
    template <typename Receiver, typename Slot>
    void follow(SettingsController *settings, std::initializer_list<Signal> changes, const Receiver *receiver,
                Slot slot) {
        follow(settings, QList<Signal>(changes), receiver, slot);
    }
    template <typename Receiver, typename Slot>
    void follow(SettingsController *settings, const QList<Signal> &changes, const Receiver *receiver, Slot slot) {
        stop();
        if (!settings) return;
        for (Signal signal : changes) m_connections.append(QObject::connect(settings, signal, receiver, slot));
    }

    void stop() {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections)) QObject::disconnect(connection);
        m_connections.clear();
    }

private:
    QList<QMetaObject::Connection> m_connections;
};
