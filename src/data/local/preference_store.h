#pragma once

#include "core/text_value_store.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

class WriteNotifier;
struct SalvagedPreferenceRow;

// What a damaged file left: where it is kept and what the store carried on with.
struct PreferenceRecovery {
    // The damaged file as it was found, moved aside (or where it lies, when it could not move).
    QString damagedCopy;
    // The values the store held once it started over: those it had and those read back.
    int valuesKept = 0;
    // No new file could take the place of the damaged one: this session is kept in memory only.
    bool inMemoryOnly = false;
};

// Why the newest writes are not on disk.
enum class PreferenceSaveFailure { noSpace, notWritable, inUse, diskError };

// Tells the store's thread what happens to its file.
class PreferenceFileEvents : public QObject {
    Q_OBJECT
signals:
    // The file was found damaged and the store started over from what could be read (recovery()).
    void recovered();
    // Writes began or stopped failing, or fail for another reason (saveFailure()).
    void savingChanged();
};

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
//
// A file SQLite finds damaged (on opening, on a read from disk or on a write) is moved aside as it
// is, never written again; the store takes every value it can still read from it (for the values
// it already holds, its own), carries on in a new file at the same place and reports recovered().
// A write the disk refuses stays in memory and is retried, at first after a second and then at
// growing pauses, until it lands; savingChanged() reports each change of that state.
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
    // key is written again with the next write of any key, and by the retries.
    QCoro::Task<> flush();
    // Waits for the writes handed over so far; the refused ones are tried once more first.
    void flushBlocking();

    PreferenceFileEvents *events() const { return m_events.get(); }
    // Set once a damaged file was found, for the rest of the store's life.
    const std::optional<PreferenceRecovery> &recovery() const { return m_recovery; }
    // Why some newest writes are not on disk; none while everything is (or is on its way).
    std::optional<PreferenceSaveFailure> saveFailure() const;
    // Writes the refused values again now, without waiting for the next retry.
    void retryFailedWritesNow();

    std::optional<QString> readText(const QString &key) const override { return getString(key); }
    void writeText(const QString &key, const QString &value) override { setString(key, value); }
    QCoro::Task<> flushWrites() override { return flush(); }

    // Test hook: the number of writes handed to the disk writer so far.
    std::uint64_t writesIssued() const { return m_issued; }
    // Test hook: whether the value under `key` is held in memory.
    bool holdsInMemory(const QString &key) const { return m_values.contains(key) || m_pendingTexts.contains(key); }

protected:
    PreferenceStore();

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
    // Whether memory holds a value under `key`, and then its text (none for another type).
    bool heldText(const QString &key, std::optional<QByteArray> &text) const;
    void afterWrites();
    void dropWrittenTexts();
    void startWriter();
    // The file is damaged: moves it aside and carries on in a new one (see the class comment). At
    // opening, `everything` takes every value that reads; later only those the file alone held.
    void startOverFromDamagedFile(bool everything);
    void takeSalvagedRow(const SalvagedPreferenceRow &row);
    void recoverFromDamage();

    mutable QHash<QString, Value> m_values;
    QHash<QString, PendingText> m_pendingTexts;
    mutable QSet<QString> m_onDisk;  // large texts only the file holds
    QString m_path;
    std::unique_ptr<WriteNotifier> m_notifier;
    std::unique_ptr<PreferenceFileEvents> m_events;
    std::unique_ptr<Writer> m_writer;
    std::uint64_t m_issued = 0;
    int m_epoch = 0;  // which writer's reports count: one a file
    std::optional<PreferenceRecovery> m_recovery;
    QTimer m_retryTimer;
    int m_retryDelayMs = 0;
    std::optional<PreferenceSaveFailure> m_reportedFailure;
};
