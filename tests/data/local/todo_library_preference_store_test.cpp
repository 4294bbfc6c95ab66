/*
 * Checks that the last profession id is trimmed both when saved and when loaded, and that anything
 * unusable loads as nullopt. One test goes through a SQLite file to show that the id outlives the
 * store; the other plants raw values in the preferences to reach the load path alone.
 */
#include "data/local/preference_store.h"
#include "data/local/todo_library_preference_store.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using Store = TodoLibraryPreferenceStore;
}  // namespace

TEST(TodoLibraryPreferenceStore, RemembersTheTrimmedIdAcrossRuns) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
    {
        auto preferences = PreferenceStore::openSqlite(path);
        Store store(preferences);
        EXPECT_EQ(store.loadLastProfessionId(), std::nullopt);
        store.saveLastProfessionId(QStringLiteral("  designer "));
        store.saveLastProfessionId(QStringLiteral("   "));  // a blank id keeps the last one
        EXPECT_EQ(preferences->getString(Store::kLastProfessionIdKey), QStringLiteral("designer"));
        // The id must be in the file before it is opened a second time below.
        preferences->flushBlocking();
    }
    EXPECT_EQ(Store(PreferenceStore::openSqlite(path)).loadLastProfessionId(), QStringLiteral("designer"));
}

TEST(TodoLibraryPreferenceStore, NoIdForBlankForeignOrMissingValues) {
    auto preferences = PreferenceStore::inMemory();
    Store store(preferences);
    // Written past saveLastProfessionId(), so the tab and blank are still stored and the trimming
    // seen here is done by the load.
    preferences->setString(Store::kLastProfessionIdKey, QStringLiteral(" student\t"));
    EXPECT_EQ(store.loadLastProfessionId(), QStringLiteral("student"));
    preferences->setString(Store::kLastProfessionIdKey, QStringLiteral("  "));
    EXPECT_EQ(store.loadLastProfessionId(), std::nullopt);
    // A value of another type reads as no string, so it counts as no id and does not throw.
    preferences->setInt(Store::kLastProfessionIdKey, 3);
    EXPECT_EQ(store.loadLastProfessionId(), std::nullopt);

    // With a null store, saving does nothing and loading finds no id; neither fails.
    Store withoutStore(nullptr);
    withoutStore.saveLastProfessionId(QStringLiteral("student"));
    EXPECT_EQ(withoutStore.loadLastProfessionId(), std::nullopt);
}
