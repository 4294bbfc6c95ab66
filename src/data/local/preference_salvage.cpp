#include "data/local/preference_salvage.h"

#include "data/local/preference_store.h"

#include <QtCore/QLoggingCategory>


QString unreadableValuePrefix(const QString &key) { return key + QStringLiteral(".unreadable."); }

std::optional<QString> keepValueAside(PreferenceStore &store, const QString &key, const PreferenceStore::Value &value,
                                      const Instant &now) {
    const QString prefix = unreadableValuePrefix(key);
    for (const QString &k : store.keys()) {
        if (k.startsWith(prefix) && store.value(k) == value) return k;
    }
    const QString base = prefix + now.toUtc().toIsoString();
    QString asideKey = base;
    for (int n = 2; store.containsKey(asideKey); ++n) asideKey = base + QLatin1Char('.') + QString::number(n);
    store.setValue(asideKey, value);
    qWarning().noquote() << "Unreadable value of" << key << "kept under" << asideKey;
    return asideKey;
}

std::optional<QString> keepUnreadableValueAside(PreferenceStore &store, const QString &key, const Instant &now) {
    const auto value = store.value(key);
    if (!value) return std::nullopt;
    return keepValueAside(store, key, *value, now);
}
