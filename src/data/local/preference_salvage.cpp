/*
 * Copies a value its reader could not decode to a sibling key in the same store, or reuses an
 * equal copy already there, and leaves the original key untouched.
 */
#include "data/local/preference_salvage.h"

#include "core/log_categories.h"
#include "data/local/preference_store.h"

QString unreadableValuePrefix(const QString &key) { return key + QStringLiteral(".unreadable."); }

QStringList keysKeptAside(const PreferenceStore &store, const QString &key) {
    const QString prefix = unreadableValuePrefix(key);
    QStringList out;
    for (const QString &k : store.keys())
        if (k.startsWith(prefix)) out << k;
    return out;
}

std::optional<QString> keepValueAside(PreferenceStore &store, const QString &key, const PreferenceStore::Value &value,
                                      const Instant &now) {
    for (const QString &k : keysKeptAside(store, key)) {
        // Equality covers the variant's type as well as its content, so a text never matches a
        // list.
        if (store.value(k) == value) return k;
    }
    const QString base = unreadableValuePrefix(key) + now.toUtc().toIsoString();
    QString asideKey = base;
    // A different value kept under the same timestamp must not overwrite the earlier copy: the
    // second gets ".2" appended, the third ".3".
    for (int n = 2; store.containsKey(asideKey); ++n) asideKey = base + QLatin1Char('.') + QString::number(n);
    store.setValue(asideKey, value);
    qCWarning(lcStorage).noquote() << "Unreadable value of" << key << "kept under" << asideKey;
    return asideKey;
}

std::optional<QString> keepUnreadableValueAside(PreferenceStore &store, const QString &key, const Instant &now) {
    const auto value = store.value(key);
    if (!value) return std::nullopt;
    return keepValueAside(store, key, *value, now);
}
