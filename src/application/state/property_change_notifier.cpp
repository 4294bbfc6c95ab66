/*
 * Compares an owner's properties with the values last seen and invokes the notify signal of those
 * that differ; the constructor takes the baseline, check() compares against it.
 */
#include "application/state/property_change_notifier.h"

#include <QtCore/QMetaObject>
#include <QtCore/QSet>

PropertyChangeNotifier::PropertyChangeNotifier(QObject *owner, bool) : m_owner(owner) {
    const QMetaObject *meta = owner->metaObject();
    // Starting at propertyOffset() leaves out properties inherited from base classes.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.isConstant() || !property.hasNotifySignal()) continue;
        if (property.notifySignal().name() == QByteArrayLiteral("changed")) continue;
        m_watched.append({property, property.read(owner)});
    }
}

void PropertyChangeNotifier::check() {
    QSet<int> emitted;
    for (Watched &w : m_watched) {
        QVariant now = w.property.read(m_owner);
        if (now == w.last) continue;
        // Stored before the signal goes out, so a handler that triggers check() again does not
        // repeat it.
        w.last = std::move(now);
        const int signal = w.property.notifySignalIndex();
        if (emitted.contains(signal)) continue;
        emitted.insert(signal);
        w.property.notifySignal().invoke(m_owner, Qt::DirectConnection);
    }
}
