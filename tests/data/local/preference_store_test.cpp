#include "data/local/app_review_local_store.h"
#include "data/local/mail_local_store.h"
#include "data/local/preference_store.h"
#include "data/local/todo_local_store.h"
#include "data/local/todo_user_template_local_store.h"
#include "support/test_support.h"
#include "todo_samples.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <gtest/gtest.h>
#include <sqlite3.h>

TEST(PreferenceStore, TypedValuesAndTypeMismatchReadsAsAbsent) {
    auto store = PreferenceStore::inMemory();
    store->setString("s", "text");
    store->setBool("b", true);
    store->setInt("i", 1LL << 40);
    store->setDouble("d", 0.5);
    store->setStringList("l", {"a", "b"});
    EXPECT_EQ(store->getString("s"), "text");
    EXPECT_EQ(store->getBool("b"), true);
    EXPECT_EQ(store->getInt("i"), 1LL << 40);
    EXPECT_EQ(store->getDouble("d"), 0.5);
    EXPECT_EQ(store->getStringList("l"), (QStringList{"a", "b"}));
    EXPECT_FALSE(store->getInt("s").has_value());
    EXPECT_FALSE(store->getString("b").has_value());
    EXPECT_FALSE(store->getDouble("i").has_value());
    EXPECT_FALSE(store->getString("missing").has_value());
    store->remove("s");
    EXPECT_FALSE(store->containsKey("s"));
}

TEST(PreferenceStore, PersistsAcrossReopenInWriteOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs/preferences.sqlite");
    {
        auto store = PreferenceStore::openSqlite(path);
        for (int i = 0; i < 200; ++i) store->setInt("counter", i);  // the last write wins
        store->setString("gone", "x");
        store->remove("gone");
        store->setStringList("empty", {});
        store->setString("unicode", QStringLiteral("中文 \"quoted\" 😀"));
        store->setBool("flag", false);
        runTask(store->flush());
    }
    auto reopened = PreferenceStore::openSqlite(path);
    EXPECT_EQ(reopened->getInt("counter"), 199);
    EXPECT_FALSE(reopened->containsKey("gone"));
    EXPECT_EQ(reopened->getStringList("empty"), QStringList{});
    EXPECT_EQ(reopened->getString("unicode"), QStringLiteral("中文 \"quoted\" 😀"));
    EXPECT_EQ(reopened->getBool("flag"), false);
}

// A store an unclean exit left (its last writes only in the write-ahead log) opens with them, and
// opening leaves the log to the writer: reading closes the caller's connection before the writer
// opens its own, and that close copied the log into the file and synced it on the caller's thread.
// The writer's connection brings it in at the close.
TEST(PreferenceStore, OpeningLeavesAnUncleanExitsLogToTheWriter) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=WAL;"
                               "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value);"
                               "INSERT INTO prefs VALUES ('left', 0, 'in the log');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // As a killed process leaves it: nothing brought into the file.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close(db);
    }
    const QString log = path + QStringLiteral("-wal");
    ASSERT_GT(QFileInfo(log).size(), 0);
    {
        auto store = PreferenceStore::openSqlite(path);
        EXPECT_EQ(store->getString("left"), QStringLiteral("in the log"));
        EXPECT_GT(QFileInfo(log).size(), 0);
        store->setString("later", "x");
        runTask(store->flush());
    }
    EXPECT_EQ(QFileInfo(log).size(), 0);  // gone, or emptied
    auto reopened = PreferenceStore::openSqlite(path);
    EXPECT_EQ(reopened->getString("left"), QStringLiteral("in the log"));
    EXPECT_EQ(reopened->getString("later"), QStringLiteral("x"));
}

// The caller hands its writes over and goes on: while another connection holds the file's write
// lock, the writes return, read back at once and are not on disk; they land once the lock is gone.
// (A write made on the caller's thread would have failed on the lock, and the flush with it.)
TEST(PreferenceStore, LargeWritesDoNotBlockTheCaller) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    const QString big(10 * 1024 * 1024, QChar(u'x'));
    QList<QString> values;
    for (int i = 0; i < 5; ++i) values.append(big + QString::number(i));
    const QString holder = QStringLiteral("lock-holder");
    {
        auto store = PreferenceStore::openSqlite(path);
        store->setString("todos", "before");
        runTask(store->flush());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
            for (const QString &v : values) store->setString("todos", v);
            EXPECT_EQ(store->getString("todos")->right(1), "4");
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT value FROM prefs WHERE key = 'todos'")) && q.next());
            EXPECT_EQ(q.value(0).toString(), "before");
            q.finish();
            EXPECT_TRUE(q.exec(QStringLiteral("COMMIT")));
            db.close();
        }
        QSqlDatabase::removeDatabase(holder);
        EXPECT_NO_THROW(runTask(store->flush()));
        store->setString("todos", values.first());
        // Destroying the store drains its queue: nothing queued is lost at shutdown.
    }
    auto reopened = PreferenceStore::openSqlite(path);
    EXPECT_EQ(reopened->getString("todos")->size(), big.size() + 1);
    EXPECT_EQ(reopened->getString("todos")->right(1), "0");
}

// A large text is not kept in memory once it is on disk, nor read into memory when the file opens;
// every reader still sees it, and what comes after it replaces it.
TEST(PreferenceStore, LargeTextsStayOnDisk) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    const QByteArray large = QByteArray("[\"中文\",") + QByteArray(PreferenceStore::kResidentTextBytes, 'x') + "]";
    const QString largeText = QString::fromUtf8(large);
    struct Case {
        const char *name;
        std::function<void(PreferenceStore &)> after;  // then reopened
        std::optional<QString> expected;
        bool residentAfterReopen;
    };
    const QList<Case> cases = {
        {"kept", [](PreferenceStore &) {}, largeText, false},
        {"replaced by a small text", [](PreferenceStore &s) { s.setString("todos", "[]"); }, QStringLiteral("[]"),
         true},
        {"removed", [](PreferenceStore &s) { s.remove("todos"); }, std::nullopt, false},
        {"replaced by another type", [](PreferenceStore &s) { s.setInt("todos", 3); }, std::nullopt, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        QFile::remove(path);
        {
            auto store = PreferenceStore::openSqlite(path);
            store->setLargeText("todos", large);
            EXPECT_TRUE(store->containsKey("todos"));
            EXPECT_EQ(runTask(store->readLargeText("todos")), large);  // before it is on disk
            runTask(store->flush());
            EXPECT_TRUE(waitUntil([&] { return !store->holdsInMemory("todos"); }));
            EXPECT_TRUE(store->containsKey("todos"));
            EXPECT_TRUE(store->keys().contains("todos"));
            EXPECT_EQ(runTask(store->readLargeText("todos")), large);
            EXPECT_FALSE(store->holdsInMemory("todos"));
            k.after(*store);
            runTask(store->flush());
        }
        auto reopened = PreferenceStore::openSqlite(path);
        EXPECT_EQ(reopened->holdsInMemory("todos"), k.residentAfterReopen);
        if (k.expected == largeText) {
            EXPECT_FALSE(reopened->holdsInMemory("todos"));
            EXPECT_EQ(runTask(reopened->readLargeText("todos")), large);
            EXPECT_FALSE(reopened->holdsInMemory("todos"));
        }
        EXPECT_EQ(reopened->getString("todos"), k.expected);  // a synchronous reader brings it back
    }
    // Without a file it stays in memory.
    auto memory = PreferenceStore::inMemory();
    memory->setLargeText("todos", large);
    EXPECT_EQ(memory->getString("todos"), largeText);
    EXPECT_EQ(runTask(memory->readLargeText("todos")), large);
}

// A large text an older version stored as text is left on disk by the opening (which measures it
// without reading it in), rewritten as a blob of the same UTF-8 once, and reads back unchanged.
TEST(PreferenceStore, LargeTextStoredAsTextBecomesABlob) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    const QString large =
        QStringLiteral("[\"中文\",") + QString(PreferenceStore::kResidentTextBytes, QChar(u'x')) + "]";
    {
        auto store = PreferenceStore::openSqlite(path);
        store->setString("todos", large);
        store->setString("small", "中文");
    }
    const auto storedType = [&](const QString &key) {
        QString type;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "inspect");
            db.setDatabaseName(path);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            q.prepare("SELECT typeof(value) FROM prefs WHERE key = ?");
            q.bindValue(0, key);
            if (q.exec() && q.next()) type = q.value(0).toString();
        }
        QSqlDatabase::removeDatabase("inspect");
        return type;
    };
    EXPECT_EQ(storedType("todos"), "text");
    {
        auto first = PreferenceStore::openSqlite(path);
        EXPECT_FALSE(first->holdsInMemory("todos"));
        EXPECT_TRUE(first->holdsInMemory("small"));
        EXPECT_EQ(first->getString("small"), "中文");
    }  // the writer finishes its work before it stops
    EXPECT_EQ(storedType("todos"), "blob");
    EXPECT_EQ(storedType("small"), "text");
    auto reopened = PreferenceStore::openSqlite(path);
    EXPECT_FALSE(reopened->holdsInMemory("todos"));
    EXPECT_EQ(runTask(reopened->readLargeText("todos")), large.toUtf8());
    EXPECT_EQ(reopened->getString("todos"), large);
    EXPECT_EQ(reopened->getString("small"), "中文");
}

TEST(PreferenceStore, UnopenableFileFailsClearly) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(PreferenceStore::openSqlite(dir.filePath("file/preferences.sqlite")), std::exception);
}

namespace {
// Drops the table under the writer's feet through a second connection: every later write fails
// the way a locked or full database does, until the table is back.
void breakTable(const QString &path, bool broken) {
    const QString name = QStringLiteral("breaker");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(
            broken
                ? QStringLiteral("DROP TABLE prefs")
                : QStringLiteral("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
}  // namespace

// A save that did not reach the disk must not report success: a restart would lose it.
TEST(PreferenceStore, FlushFailsWhileAWriteIsNotOnDiskAndEveryStorePassesItOn) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    auto prefs = PreferenceStore::openSqlite(path);
    prefs->setString("before", "x");
    runTask(prefs->flush());
    breakTable(path, true);

    TodoLocalStore todos(prefs);
    MailLocalStore mail(prefs);
    AppReviewLocalStore review(prefs);
    TodoUserTemplateLocalStore templates(prefs);
    const std::pair<const char *, std::function<void()>> saves[] = {
        {"preference",
         [&] {
             prefs->setInt("n", 1);
             runTask(prefs->flush());
         }},
        {"todos", [&] { runTask(todos.save(sampleTodos(2))); }},
        {"mail", [&] { runTask(mail.save(QStringLiteral("owner"), MailboxData({}, {QStringLiteral("m1")}))); }},
        {"review", [&] { runTask(review.markRated()); }},
        {"templates", [&] { runTask(templates.save({})); }},
    };
    {
        MessageCatcher warnings;
        for (const auto &[name, save] : saves) EXPECT_THROW(save(), StateError) << name;
        EXPECT_TRUE(warnings.messages().join('\n').contains("Preference write failed")) << "logged as a warning";
    }

    // Once the database takes writes again, the next write carries the refused keys along: every
    // save succeeds and survives a restart.
    breakTable(path, false);
    for (const auto &[name, save] : saves) EXPECT_NO_THROW(save()) << name;
    prefs.reset();
    auto reopened = PreferenceStore::openSqlite(path);
    EXPECT_EQ(reopened->getInt("n"), 1);
    EXPECT_TRUE(runTask(AppReviewLocalStore(reopened).loadSnapshot()).hasRated);
    EXPECT_EQ(runTask(TodoLocalStore(reopened).load()).size(), 2);
}

// A refused write is not left for the next write to carry: it is retried by itself until it lands,
// and the store says when writes begin and stop failing.
TEST(PreferenceStore, ARefusedWriteLandsByItselfOnceTheDatabaseTakesWritesAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath("preferences.sqlite");
    auto prefs = PreferenceStore::openSqlite(path);
    int changes = 0;
    QObject::connect(prefs->events(), &PreferenceFileEvents::savingChanged, [&] { ++changes; });
    breakTable(path, true);
    {
        MessageCatcher warnings;
        prefs->setString("n", "kept");
        EXPECT_THROW(runTask(prefs->flush()), StateError);
        EXPECT_EQ(prefs->saveFailure(), PreferenceSaveFailure::diskError);
        EXPECT_EQ(changes, 1);
        breakTable(path, false);
        ASSERT_TRUE(waitUntil([&] { return !prefs->saveFailure(); }));
    }
    EXPECT_EQ(changes, 2);
    prefs.reset();
    EXPECT_EQ(PreferenceStore::openSqlite(path)->getString("n"), "kept");
}
