#include "data/local/preference_store.h"
#include "data/local/todo_local_store.h"
#include "data/local/todo_samples.h"
#include "core/app_error.h"
#include "support/debug_log_catcher.h"
#include "support/test_support.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
QStringList asideKeys(const PreferenceStore &prefs) {
    QStringList out;
    for (const QString &k : prefs.keys())
        if (k.startsWith(TodoLocalStore::kUnreadablePrefix)) out.append(k);
    return out;
}
}  // namespace

TEST(TodoLocalStore, RoundTripsInOrderWithTombstones) {
    auto prefs = PreferenceStore::inMemory();
    TodoLocalStore store(prefs);
    EXPECT_TRUE(runTask(store.load()).isEmpty());  // absent key

    QList<Todo> todos = sampleTodos(3);
    todos[1].deletedAt = Instant::fromLocalFields(2025, 2, 1, 8);
    std::swap(todos[0], todos[2]);
    runTask(store.save(todos));

    const QString text = *prefs->getString(u"todos.v1"_s);
    EXPECT_TRUE(text.startsWith(u"[{\"id\":"_s));  // compact array
    EXPECT_EQ(runTask(store.load()), todos);

    prefs->setString(u"todos.v1"_s, u"[]"_s);
    EXPECT_TRUE(runTask(store.load()).isEmpty());
}

TEST(TodoLocalStore, SurvivesARestartOnSqlite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.sqlite"_s);
    const QList<Todo> todos = sampleTodos(5);
    {
        auto prefs = PreferenceStore::openSqlite(path);
        runTask(TodoLocalStore(prefs).save(todos));
    }
    EXPECT_EQ(runTask(TodoLocalStore(PreferenceStore::openSqlite(path)).load()), todos);
}

// An unreadable stored list fails the load, as before, but its text is kept under a key of its own
// and is still there, byte for byte, after the next save replaced "todos.v1".
TEST(TodoLocalStore, UnreadableTextFailsTheLoadAndSurvivesTheNextSave) {
    const QString good = QString::fromUtf8(sampleTodos(1).first().toJsonBytes());
    const QString unreadable[] = {
        u"{\"id\":\"1\"}"_s,                  // an object, not a list
        u"[{\"id\":\"1\",\"title\":\"t\""_s,  // cut off
        u"["_s + QString(good).replace(u"\"status\":\"completed\""_s, u"\"status\":\"nope\""_s) +
            u"]"_s,  // rejected todo
        u""_s,
    };
    for (const QString &text : unreadable) {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"prefs.sqlite"_s);
        {
            auto prefs = PreferenceStore::openSqlite(path);
            prefs->setString(u"todos.v1"_s, text);
            TodoLocalStore store(prefs);
            DebugLogCatcher log;
            EXPECT_THROW(runTask(store.load()), FormatError) << text.left(40).toStdString();
            EXPECT_EQ(log.warnings(u"quillmere.storage"_s).filter(u"Stored todo list could not be read"_s).size(), 1);
            // A second failing load (a restart without a save) keeps no second copy.
            EXPECT_THROW(runTask(store.load()), FormatError);
            runTask(store.save(sampleTodos(2)));
        }
        auto reopened = PreferenceStore::openSqlite(path);
        const QStringList keys = asideKeys(*reopened);
        ASSERT_EQ(keys.size(), 1) << text.left(40).toStdString();
        EXPECT_EQ(reopened->getString(keys.first()), text);
        EXPECT_EQ(runTask(TodoLocalStore(reopened).load()).size(), 2);
    }
}

TEST(TodoLocalStore, ValueOfAnotherTypeIsKeptAsideToo) {
    auto prefs = PreferenceStore::inMemory();
    prefs->setInt(u"todos.v1"_s, 7);
    TodoLocalStore store(prefs);
    EXPECT_THROW(runTask(store.load()), FormatError);
    runTask(store.save({}));
    const QStringList keys = asideKeys(*prefs);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(prefs->getInt(keys.first()), 7);
    EXPECT_EQ(prefs->getString(u"todos.v1"_s), u"[]"_s);
}

// Saves started without waiting take effect in call order, and a load started behind them sees the
// newest list, also when the lists differ much in size (and so in encoding time).
TEST(TodoLocalStore, OverlappingSavesKeepTheNewestList) {
    auto prefs = PreferenceStore::inMemory();
    TodoLocalStore store(prefs);
    const QList<Todo> big = sampleTodos(3000);
    std::vector<QCoro::Task<>> saves;
    saves.push_back(store.save(big));
    saves.push_back(store.save(big.first(1)));
    saves.push_back(store.save(big));
    saves.push_back(store.save(big.first(2)));
    const QList<Todo> loaded = runTask(store.load()).toList();
    EXPECT_EQ(loaded, big.first(2));
    for (auto &s : saves) runTask(std::move(s));
    EXPECT_EQ(runTask(store.load()), big.first(2));
}

// The start-up saves the list it just loaded: the store writes only a list it does not hold yet.
TEST(TodoLocalStore, WritesOnlyAListItDoesNotHoldYet) {
    auto prefs = PreferenceStore::inMemory();
    TodoLocalStore store(prefs);
    runTask(store.save(sampleTodos(3)));
    ChunkedTodos loaded = runTask(store.load());
    // A marker written behind the store's back shows whether a save wrote.
    const auto mark = [&] { prefs->setString(u"todos.v1"_s, u"[]"_s); };
    const auto marked = [&] { return prefs->getString(u"todos.v1"_s) == u"[]"_s; };

    mark();
    runTask(store.save(loaded));
    EXPECT_TRUE(marked());  // the very list it loaded

    Todo changed = loaded.at(0);
    changed.title = u"Changed"_s;
    loaded.replace(0, changed);  // the caller's copy moves away from the stored one
    runTask(store.save(loaded));
    EXPECT_FALSE(marked());
    EXPECT_EQ(runTask(store.load()), loaded);

    const QList<Todo> other = sampleTodos(2);
    runTask(store.save(other));
    mark();
    runTask(store.save(loaded));  // held before, but another list was saved since
    EXPECT_FALSE(marked());
    EXPECT_EQ(runTask(store.load()), loaded);
}
