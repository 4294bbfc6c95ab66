#include "application/state/data_file_status.h"
#include "data/local/damaged_preference_file.h"
#include "data/local/onboarding_local_store.h"
#include "data/local/preference_store.h"
#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace damaged_preference_file_test {

using Values = QHash<QString, PreferenceStore::Value>;

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A user's file: several hundred settings and records over many leaf pages under an interior page,
// values of every type, a text with overflow pages that is read at opening and a todo list large
// enough to stay on disk until it is asked for.
Values userValues() {
    Values values;
    for (int i = 0; i < 400; ++i)
        values.insert(u"k%1"_s.arg(i, 3, 10, QChar(u'0')), u"value %1 · 第 %1 条 "_s.arg(i).repeated(6));
    values.insert(u"flag"_s, true);
    values.insert(u"count"_s, std::int64_t(1) << 42);
    values.insert(u"ratio"_s, 0.375);
    values.insert(u"list"_s, QStringList{u"a"_s, u"中"_s, u"\"q\""_s});
    values.insert(u"medium"_s, u"medium "_s.repeated(3000));
    values.insert(u"todos.v1"_s, u"[{\"id\":\"t\"}] "_s.repeated(40000));  // 560 KB
    return values;
}

// In the keys' order: the same file, page for page, in every run.
void store(PreferenceStore &prefs, const Values &values) {
    QStringList keys = values.keys();
    keys.sort();
    for (const QString &key : std::as_const(keys)) {
        if (key == u"todos.v1"_s)
            prefs.setLargeText(key, std::get<QString>(values.value(key)).toUtf8());
        else
            prefs.setValue(key, values.value(key));
    }
}

// A damaged file, with its log when an unclean exit left one.
struct FileSet {
    QByteArray file;
    QByteArray log;
};

FileSet writtenFileSet(const QString &folder, const Values &values, const Values &laterInTheLog = {}) {
    const QString path = folder + u"/preferences.sqlite"_s;
    FileSet set;
    {
        auto prefs = PreferenceStore::openSqlite(path);
        store(*prefs, values);
        runTask(prefs->flush());
        if (laterInTheLog.isEmpty()) {
            prefs.reset();  // closed: everything in the file, no log
            return {readFile(path), {}};
        }
        prefs.reset();
        prefs = PreferenceStore::openSqlite(path);
        store(*prefs, laterInTheLog);
        runTask(prefs->flush());
        // As a killed process leaves it: the newest writes only in the log.
        set = {readFile(path), readFile(path + u"-wal"_s)};
    }
    return set;
}

// What SQLite itself still reads of a damaged file set, row by row through its tree (opened on a
// copy): the rows of these rowids that read whole, and whether a scan of the whole table reads.
struct SqliteReading {
    Values rows;
    bool wholeTableReads = false;
};

PreferenceStore::Value valueOf(sqlite3_stmt *row) {
    const auto bytes = [&](int column) {
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(row, column)), sqlite3_column_bytes(row, column));
    };
    switch (sqlite3_column_int(row, 1)) {
    case 1: return sqlite3_column_int64(row, 2) != 0;
    case 2: return std::int64_t(sqlite3_column_int64(row, 2));
    case 3: return sqlite3_column_double(row, 2);
    case 4: {
        QStringList list;
        for (const QJsonValue &item : QJsonDocument::fromJson(bytes(2)).array()) list << item.toString();
        return list;
    }
    default: return QString::fromUtf8(bytes(2));
    }
}

// The set written to `dir` as a file SQLite opens with its log.
QString copyOf(const FileSet &set, const QTemporaryDir &dir) {
    const QString path = dir.filePath(u"copy.sqlite"_s);
    writeFile(path, set.file);
    if (!set.log.isEmpty()) writeFile(path + u"-wal"_s, set.log);
    return path;
}

SqliteReading readWithSqlite(const FileSet &set, const QList<qint64> &rowids) {
    QTemporaryDir dir;
    const QString path = copyOf(set, dir);
    SqliteReading reading;
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return reading;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &stmt, nullptr) == SQLITE_OK) {
        int step;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) sqlite3_column_bytes(stmt, 2);
        reading.wholeTableReads = step == SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    for (const qint64 rowid : rowids) {
        if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs WHERE rowid = ?", -1, &stmt, nullptr) != SQLITE_OK)
            break;
        sqlite3_bind_int64(stmt, 1, rowid);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString key = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            reading.rows.insert(key, valueOf(stmt));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return reading;
}

QList<qint64> rowidsOf(const FileSet &set) {
    QTemporaryDir dir;
    const QString path = copyOf(set, dir);
    QList<qint64> rowids;
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid FROM prefs", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW) rowids << sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rowids;
}

bool healthy(const QString &path) {
    sqlite3 *db = nullptr;
    bool ok = false;
    if (sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            ok = qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "ok") == 0;
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return ok;
}

struct Damage {
    enum Kind {
        gone,        // bytes zeroed or cut off
        noise,       // bytes overwritten with others: a row's own bytes may read differently
        headerOnly,  // only the file's header is hit: every row still reads
    };
    QString name;
    std::function<void(QByteArray &file)> apply;
    Kind kind = gone;
};

QList<Damage> damages(qsizetype fileSize, int pageSize) {
    QList<Damage> out;
    const int pages = int(fileSize / pageSize);
    QRandomGenerator random(76);
    // Every page of the table, its index and the first overflow pages; of the todo list's long run
    // of overflow pages, which all break the same way, a sample.
    for (int page = 1; page <= pages; ++page) {
        const bool sampled = page <= 40 || page % 4 == 0;
        if (sampled)
            out.append({u"page %1 zeroed"_s.arg(page), [=](QByteArray &f) {
                            std::fill_n(f.data() + qsizetype(page - 1) * pageSize, pageSize, '\0');
                        }});
        if (sampled && page % 3 == 0) {
            QByteArray noise(pageSize, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(noise.data()), pageSize / 4);
            out.append({u"page %1 overwritten with noise"_s.arg(page),
                        [=](QByteArray &f) { f.replace(qsizetype(page - 1) * pageSize, pageSize, noise); },
                        Damage::noise});
        }
        if (page % 5 == 1) {
            QByteArray noise(64, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(noise.data()), 16);
            const qsizetype at = qsizetype(page - 1) * pageSize + random.bounded(pageSize - 64);
            out.append({u"64 bytes of noise at %1"_s.arg(at), [=](QByteArray &f) { f.replace(at, 64, noise); },
                        Damage::noise});
        }
    }
    for (const qsizetype size : {qsizetype(20), qsizetype(100), qsizetype(1000), qsizetype(pageSize + 7),
                                 qsizetype(3 * pageSize), fileSize / 3 + 123, fileSize / 2, fileSize - pageSize,
                                 fileSize - 1})
        out.append({u"cut at %1 bytes"_s.arg(size), [=](QByteArray &f) { f.truncate(size); }});
    // Noise that leaves the index's pages sound but names the todo list otherwise there: a look-up
    // by its key finds nothing, a scan of the table finds it.
    out.append({u"the index's entry of the todo list renamed"_s, [=](QByteArray &f) {
                    for (qsizetype at = f.indexOf("todos.v1"); at >= 0; at = f.indexOf("todos.v1", at + 1)) {
                        const char kind = f.at(at / pageSize * pageSize);
                        if (kind == 0x0A || kind == 0x02) f.replace(at, 8, "todos.v2");
                    }
                },
                Damage::noise});
    out.append({u"another format's header"_s, [](QByteArray &f) { f.replace(0, 16, QByteArray("SQLite format 2\0", 16)); },
                Damage::headerOnly});
    out.append({u"header zeroed"_s, [](QByteArray &f) { std::fill_n(f.data(), 100, '\0'); }, Damage::headerOnly});
    out.append({u"an impossible page size"_s, [](QByteArray &f) { f[16] = 3; }, Damage::headerOnly});
    out.append({u"a wrong page size"_s, [](QByteArray &f) { f[16] = 2; f[17] = 0; }, Damage::headerOnly});
    return out;
}

// Opens the damaged set as the app does, reads every value and writes one more, then checks what
// the store holds against what SQLite can read, the damaged file kept aside, the new file and the
// notice.
void openDamaged(const QString &name, const FileSet &damaged, const Values &expected, const QList<qint64> &rowids,
                 Damage::Kind kind) {
    SCOPED_TRACE(name.toStdString());
    const SqliteReading sqlite = readWithSqlite(damaged, rowids);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"preferences.sqlite"_s);
    writeFile(path, damaged.file);
    if (!damaged.log.isEmpty()) writeFile(path + u"-wal"_s, damaged.log);

    MessageCatcher quiet;  // every step of a recovery logs a warning
    std::shared_ptr<PreferenceStore> prefs;
    ASSERT_NO_THROW(prefs = PreferenceStore::openSqlite(path));
    DataFileStatus status(prefs, [] { return DataFileStatus::Counts{3, 1}; });
    status.countsReady();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) prefs->value(it.key());
    prefs->setString(u"after"_s, u"written after opening"_s);
    ASSERT_NO_THROW(runTask(prefs->flush()));

    // Every row SQLite still reads whole is there. No key is there that was not stored, unless noise
    // fell on a row's bytes: nothing in the file tells a key changed so from a stored one.
    for (auto it = sqlite.rows.cbegin(); it != sqlite.rows.cend(); ++it) {
        if (expected.value(it.key()) == *it) {
            EXPECT_EQ(prefs->value(it.key()), *it) << it.key().toStdString();
        }
    }
    if (kind != Damage::noise) {
        for (const QString &key : prefs->keys())
            EXPECT_TRUE(expected.contains(key) || key == u"after"_s) << key.toStdString();
    }
    if (kind == Damage::headerOnly) {
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            EXPECT_EQ(prefs->value(it.key()), *it) << it.key().toStdString();
    }

    // SQLite cannot read the whole table: the store found the damage, kept the file as it was found,
    // started a sound file with what it read and has the notice up.
    if (!sqlite.wholeTableReads) {
        EXPECT_TRUE(prefs->recovery().has_value());
    }
    if (const auto &recovery = prefs->recovery()) {
        EXPECT_FALSE(recovery->inMemoryOnly);
        EXPECT_NE(recovery->damagedCopy, path);
        EXPECT_EQ(readFile(recovery->damagedCopy), damaged.file) << "the damaged file, untouched";
        if (!damaged.log.isEmpty()) {
            EXPECT_EQ(readFile(recovery->damagedCopy + u"-wal"_s), damaged.log);
        }
        EXPECT_TRUE(status.recoveryNoticeDue());
        EXPECT_TRUE(status.damagedCopyPath().endsWith(QFileInfo(recovery->damagedCopy).fileName()));
        EXPECT_FALSE(status.recoveryText().isEmpty());
        // Another start opens the new file with everything the store held.
        QHash<QString, std::optional<PreferenceStore::Value>> held;
        for (const QString &key : prefs->keys()) held.insert(key, prefs->value(key));
        prefs.reset();
        EXPECT_TRUE(healthy(path));
        auto reopened = PreferenceStore::openSqlite(path);
        EXPECT_FALSE(reopened->recovery().has_value());
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            EXPECT_EQ(reopened->value(it.key()), *it) << it.key().toStdString();
    }
}

}  // namespace damaged_preference_file_test

// A damaged preference file, cut off, overwritten a page at a time (with zeros and with noise), hit
// by a burst of noise, or under a wrong header: it opens with every row that still reads, at least
// every row SQLite itself reads through the table's tree and every row at all when only the header
// is hit. The damaged file is kept aside byte for byte, the store carries on in a sound new file
// that another start opens, and the notice is up.
TEST(DamagedPreferenceFile, OpensWithWhatReadsAtEveryKindOfDamage) {
    using namespace damaged_preference_file_test;
    QTemporaryDir dir;
    const Values values = userValues();
    const FileSet pristine = writtenFileSet(dir.path(), values);
    const QList<qint64> rowids = rowidsOf(pristine);
    ASSERT_EQ(rowids.size(), values.size());
    constexpr int kPageSize = 4096;
    const QList<Damage> all = damages(pristine.file.size(), kPageSize);
    ASSERT_GT(all.size(), 120);
    for (const Damage &damage : all) {
        FileSet damaged = pristine;
        damage.apply(damaged.file);
        openDamaged(damage.name, damaged, values, rowids, damage.kind);
        if (HasFatalFailure()) return;
    }
}

// An unclean exit left the newest writes in the log: a damaged file takes them from there.
TEST(DamagedPreferenceFile, TakesTheNewestValuesFromTheLog) {
    using namespace damaged_preference_file_test;
    QTemporaryDir dir;
    Values values = userValues();
    Values later;
    for (int i = 0; i < 60; ++i) later.insert(u"k%1"_s.arg(i * 5, 3, 10, QChar(u'0')), u"newer %1"_s.arg(i));
    later.insert(u"flag"_s, false);
    const FileSet pristine = writtenFileSet(dir.path(), values, later);
    ASSERT_FALSE(pristine.log.isEmpty());
    for (auto it = later.cbegin(); it != later.cend(); ++it) values.insert(it.key(), *it);
    const QList<qint64> rowids = rowidsOf(pristine);
    for (const Damage &damage : damages(pristine.file.size(), 4096)) {
        if (!damage.name.startsWith(u"page 2 ") && !damage.name.startsWith(u"page 3 ") &&
            damage.kind != Damage::headerOnly)
            continue;
        FileSet damaged = pristine;
        damage.apply(damaged.file);
        openDamaged(damage.name + u" (with a log)"_s, damaged, values, rowids, damage.kind);
        if (HasFatalFailure()) return;
    }
}

// Neither a fresh file nor an empty one is damaged; a store that started over from a damaged file
// belongs to a user who had data, whom the tutorial does not greet.
TEST(DamagedPreferenceFile, OnlyDamageStartsOverAndItSkipsTheTutorial) {
    using namespace damaged_preference_file_test;
    QTemporaryDir dir;
    for (const QByteArray &contents : {QByteArray(), QByteArray("")}) {
        const QString path = dir.filePath(u"fresh.sqlite"_s);
        QFile::remove(path);
        if (!contents.isNull()) writeFile(path, contents);
        auto prefs = PreferenceStore::openSqlite(path);
        EXPECT_FALSE(prefs->recovery().has_value());
        EXPECT_TRUE(runTask(OnboardingLocalStore(prefs).shouldShow()));
    }
    MessageCatcher quiet;
    const QString path = dir.filePath(u"preferences.sqlite"_s);
    writeFile(path, QByteArray("this is no database, but it was one once").repeated(200));
    auto prefs = PreferenceStore::openSqlite(path);
    ASSERT_TRUE(prefs->recovery().has_value());
    EXPECT_EQ(prefs->recovery()->valuesKept, 0);
    EXPECT_FALSE(runTask(OnboardingLocalStore(prefs).shouldShow()));
    EXPECT_TRUE(QFileInfo::exists(prefs->recovery()->damagedCopy));

    // A file that opens, holding only a todo list with a page in its middle gone: the damage comes
    // out as the tutorial's question reads the list, and the answer is still no.
    const QString listOnly = dir.filePath(u"list-only.sqlite"_s);
    {
        auto before = PreferenceStore::openSqlite(listOnly);
        before->setLargeText(u"todos.v1"_s, QByteArray("[{\"id\":\"t\"}] ").repeated(40000));
        runTask(before->flush());
    }
    QByteArray file = readFile(listOnly);
    std::fill_n(file.data() + file.size() / 8192 * 4096, 4096, '\0');
    writeFile(listOnly, file);
    prefs = PreferenceStore::openSqlite(listOnly);
    ASSERT_FALSE(prefs->recovery().has_value());
    EXPECT_FALSE(runTask(OnboardingLocalStore(prefs).shouldShow()));
    EXPECT_TRUE(prefs->recovery().has_value());
}
