#pragma once

#include <QtCore/QList>
#include <QtCore/QMetaProperty>
#include <QtCore/QObject>
#include <QtCore/QVariant>

// Turns a controller's one `changed()` into the change signals of its QML properties.
//
// The root listens to `changed()` and rereads everything; a binding on a screen reads one
// property and should re-evaluate only when that value moved. The controller declares each
// property with its own NOTIFY signal and holds a notifier as its last member, which checks after
// every `changed()`: each property whose value differs from the last one seen gets its signal, once per signal even
// when a small group of properties shares it. Properties that notify through `changed()` itself
// or are CONSTANT are not watched.
class PropertyChangeNotifier {
public:
    template <typename Owner>
    explicit PropertyChangeNotifier(Owner *owner) : PropertyChangeNotifier(static_cast<QObject *>(owner), true) {
        QObject::connect(owner, &Owner::changed, owner, [this] { check(); });
    }
    PropertyChangeNotifier(const PropertyChangeNotifier &) = delete;
    PropertyChangeNotifier &operator=(const PropertyChangeNotifier &) = delete;

    void check();

private:
    PropertyChangeNotifier(QObject *owner, bool);

    struct Watched {
        QMetaProperty property;
        QVariant last;
    };
    QObject *m_owner;
    QList<Watched> m_watched;
};
