#pragma once

#include "core/text_value_store.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

// The typed key-value store every local setting and record list lives in.
//
// Reads come from an in-memory copy and never touch the disk. Writes update that copy at once
// and are then written to SQLite on a background writer, in order, batched in transactions, so
// saving a large value (a 10 MB todo list) never blocks the screen. A later write of a key never
// loses to an earlier one; after a crash at most the newest batch is missing.
//
// A value stored with one type reads as absent through a getter of another type.
class PreferenceStore : public TextValueStore {
public:
    using Value = std::variant<QString, bool, std::int64_t, double, QStringList>;

    ~PreferenceStore() override;

    static std::shared_ptr<PreferenceStore> inMemory();
    // Opens (creating when needed) the SQLite file and loads every value. Throws StateError.
    static std::shared_ptr<PreferenceStore> openSqlite(const QString &path);
    // "preferences.sqlite" in the application-data folder.
    static QString defaultPath();

    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<std::int64_t> getInt(const QString &key) const;
    std::optional<double> getDouble(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;
    // The value under `key` whatever its type.
    std::optional<Value> value(const QString &key) const;
    bool containsKey(const QString &key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }

    void setString(const QString &key, const QString &value) { put(key, value); }
    void setBool(const QString &key, bool value) { put(key, value); }
    void setInt(const QString &key, std::int64_t value) { put(key, value); }
    void setDouble(const QString &key, double value) { put(key, value); }
    void setStringList(const QString &key, const QStringList &value) { put(key, value); }
    void setValue(const QString &key, const Value &value) { put(key, value); }
    void remove(const QString &key);

    // Completes once every write made so far is on disk (at once for the in-memory store). Throws
    // StateError while the newest write of some key has failed (a locked or full database); such a
    // key is written again with the next write of any key.
    QCoro::Task<> flush();
    void flushBlocking();

    std::optional<QString> readText(const QString &key) const override { return getString(key); }
    void writeText(const QString &key, const QString &value) override { setString(key, value); }
    QCoro::Task<> flushWrites() override { return flush(); }

    // Test hook: the number of writes handed to the disk writer so far.
    std::uint64_t writesIssued() const { return m_issued; }

protected:
    PreferenceStore() = default;

private:
    class Writer;
    void put(const QString &key, Value value);
    void retryFailedWrites();

    QHash<QString, Value> m_values;
    std::unique_ptr<Writer> m_writer;
    std::uint64_t m_issued = 0;
};
