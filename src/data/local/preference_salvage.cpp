#include "data/local/preference_salvage.h"

#include "data/local/preference_store.h"

#include <QtCore/QLoggingCategory>

namespace {
using Value = PreferenceStore::Value;

std::optional<Value> readAny(const PreferenceStore &store, const QString &key) {
    if (auto v = store.getString(key)) return Value(*v);
    if (auto v = store.getBool(key)) return Value(*v);
    if (auto v = store.getInt(key)) return Value(*v);
    if (auto v = store.getDouble(key)) return Value(*v);
    if (auto v = store.getStringList(key)) return Value(*v);
    return std::nullopt;
}

void writeAny(PreferenceStore &store, const QString &key, const Value &value) {
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) store.setString(key, v);
            else if constexpr (std::is_same_v<T, bool>) store.setBool(key, v);
            else if constexpr (std::is_same_v<T, std::int64_t>) store.setInt(key, v);
            else if constexpr (std::is_same_v<T, double>) store.setDouble(key, v);
            else store.setStringList(key, v);
        },
        value);
}
}  // namespace

QString unreadableValuePrefix(const QString &key) { return key + QStringLiteral(".unreadable."); }

std::optional<QString> keepUnreadableValueAside(PreferenceStore &store, const QString &key, const Instant &now) {
    const auto value = readAny(store, key);
    if (!value) return std::nullopt;
    const QString prefix = unreadableValuePrefix(key);
    for (const QString &k : store.keys()) {
        if (k.startsWith(prefix) && readAny(store, k) == value) return k;
    }
    const QString base = prefix + now.toUtc().toIsoString();
    QString asideKey = base;
    for (int n = 2; store.containsKey(asideKey); ++n) asideKey = base + QLatin1Char('.') + QString::number(n);
    writeAny(store, asideKey, *value);
    qWarning().noquote() << "Unreadable value of" << key << "kept under" << asideKey;
    return asideKey;
}
