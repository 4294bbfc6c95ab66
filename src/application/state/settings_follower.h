#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <initializer_list>
#include <type_traits>

// A receiver's connections to the change signals of the settings it reads on one controller, so
// that it refreshes for those and nothing else, and can drop them all when it is given another
// controller. A receiver that reads two controllers holds one follower for each.
class SettingsFollower {
public:
    template <typename Sender>
    using Signal = void (Sender::*)();

    SettingsFollower() = default;
    SettingsFollower(const SettingsFollower &) = delete;
    SettingsFollower &operator=(const SettingsFollower &) = delete;
    ~SettingsFollower() { stop(); }

    // Replaces what was followed; a null controller follows nothing.
    template <typename Sender, typename Receiver, typename Slot>
    void follow(std::type_identity_t<Sender> *sender, std::initializer_list<Signal<Sender>> changes,
                const Receiver *receiver, Slot slot) {
        follow<Sender>(sender, QList<Signal<Sender>>(changes), receiver, slot);
    }
    template <typename Sender, typename Receiver, typename Slot>
    void follow(std::type_identity_t<Sender> *sender, const QList<Signal<Sender>> &changes, const Receiver *receiver,
                Slot slot) {
        stop();
        if (!sender) return;
        for (Signal<Sender> signal : changes) m_connections.append(QObject::connect(sender, signal, receiver, slot));
    }

    void stop() {
        for (const QMetaObject::Connection &connection : std::as_const(m_connections)) QObject::disconnect(connection);
        m_connections.clear();
    }

private:
    QList<QMetaObject::Connection> m_connections;
};
