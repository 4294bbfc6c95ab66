#pragma once

#include "core/text_value_store.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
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
//
// Large texts (over kResidentTextBytes of UTF-8, such as a list of 10,000 todos) do not stay in
// memory: the file is opened without them, and a text written with setLargeText is dropped from
// memory once it is on disk. readLargeText reads such a value on a background thread as UTF-8;
// the other getters still see it, reading it from disk on the spot and keeping it from then on.
class PreferenceStore : public TextValueStore {
public:
    using Value = std::variant<QString, bool, std::int64_t, double, QStringList>;
    static constexpr qsizetype kResidentTextBytes = 256 * 1024;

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
    bool containsKey(const QString &key) const;
    QStringList keys() const;

    // A text given as UTF-8, kept in memory only until it is on disk (for ever in memory without a
    // file). Reads as text through every getter.
    void setLargeText(const QString &key, const QByteArray &utf8);
    // The text under `key` as UTF-8 (none when absent or not text). A value not in memory is read on
    // a background thread and not kept; the reader sees every write made before it started.
    QCoro::Task<std::optional<QByteArray>> readLargeText(QString key);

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
    // Test hook: whether the value under `key` is held in memory.
    bool holdsInMemory(const QString &key) const { return m_values.contains(key) || m_pendingTexts.contains(key); }

protected:
    PreferenceStore() = default;

private:
    class Writer;
    struct PendingText {  // a large text on its way to disk
        QByteArray utf8;
        std::uint64_t generation = 0;
    };
    void put(const QString &key, Value value);
    void retryFailedWrites();
    void forgetLarge(const QString &key);
    // Brings a large text back into memory for the synchronous getters.
    const Value *resident(const QString &key) const;
    void dropWrittenTexts();

    mutable QHash<QString, Value> m_values;
    QHash<QString, PendingText> m_pendingTexts;
    mutable QSet<QString> m_onDisk;  // large texts only the file holds
    std::unique_ptr<Writer> m_writer;
    std::uint64_t m_issued = 0;
};
