#include "core/clock.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"
#include "data/local/todo_user_template_local_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace todo_user_template_local_store_test {

namespace {
// The time the fake clock reports; AsideCopySurvivesOnDisk expects exactly this moment, in UTC,
// inside the key name.
const Instant kNow = Instant::fromUtcFields(2025, 3, 7, 9, 5, 3);

}  // namespace

TEST(TodoUserTemplateLocalStore, SavesAndLoadsInOrderOnARealFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.sqlite");
    const QList<TodoUserTemplate> templates = {
        TodoUserTemplate{"tpl_2", "Newer", {"a"}, Instant::fromLocalFields(2025, 1, 2)},
        TodoUserTemplate{"tpl_1", "Older", {}, Instant::fromLocalFields(2025, 1, 1)},
    };
    {
        // The block destroys the first store before the path is opened again, so the second one
        // has to get the list from the file.
        TodoUserTemplateLocalStore store(PreferenceStore::openSqlite(path));
        runTask(store.save(templates));
    }
    TodoUserTemplateLocalStore reopened(PreferenceStore::openSqlite(path));
    EXPECT_EQ(runTask(reopened.load()), templates);
}

TEST(TodoUserTemplateLocalStore, LoadsEmptyForMissingEmptyOrNull) {
    // The first entry has no value, so the key is never set; the other two store an empty string
    // and a JSON null.
    for (const std::optional<QString> &stored :
         {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("null")}) {
        auto prefs = PreferenceStore::inMemory();
        if (stored) prefs->setString(TodoUserTemplateLocalStore::kKey, *stored);
        TodoUserTemplateLocalStore store(prefs);
        EXPECT_TRUE(runTask(store.load()).isEmpty());
        // These values count as no templates rather than as damage, so nothing is kept aside.
        EXPECT_TRUE(keysKeptAside(*prefs, TodoUserTemplateLocalStore::kKey).isEmpty());
    }
}

TEST(TodoUserTemplateLocalStore, DropsTemplatesWithoutATitle) {
    auto prefs = PreferenceStore::inMemory();
    // A title of blanks counts as missing. Only that template is dropped, unlike the damaged lists
    // below, where one bad element empties the whole result.
    prefs->setString(TodoUserTemplateLocalStore::kKey, R"([{"id":"a","title":"  "},{"id":"b","title":"B"}])");
    TodoUserTemplateLocalStore store(prefs);
    const auto loaded = runTask(store.load());
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0].id, "b");
}

TEST(TodoUserTemplateLocalStore, UnreadableValueLoadsEmptyAndSurvivesTheNextSave) {
    const QStringList damaged = {
        QStringLiteral(R"([{"id":"a","title":"A"},3])"),  // one bad element empties the list
        QStringLiteral(R"([{"id":"a","title":"A"},null])"),
        QStringLiteral(R"({"templates":[]})"),            // not an array
        QStringLiteral(R"([{"id":"a","title":["x"]}])"),  // a type error inside a template
        QStringLiteral("[{\"id\":\"a\",\"title\":\"caf\u00e9 \xF0\x9F\x98\x80\" ..."),  // truncated, non-ASCII
    };
    for (const QString &text : damaged) {
        auto prefs = PreferenceStore::inMemory();
        prefs->setString(TodoUserTemplateLocalStore::kKey, text);
        // The clock stands still, so both loads below happen at the same instant.
        auto clock = std::make_shared<FakeClock>(kNow);
        TodoUserTemplateLocalStore store(prefs, clock);
        MessageCatcher catcher;
        EXPECT_TRUE(runTask(store.load()).isEmpty()) << text.toStdString();
        runTask(store.load());  // a second load keeps no second copy
        // Saving replaces the unreadable value under kKey, so from here on the original text
        // exists only in the copy.
        runTask(store.save({TodoUserTemplate{"tpl_9", "New", {}, kNow.toLocal()}}));

        const QStringList aside = keysKeptAside(*prefs, TodoUserTemplateLocalStore::kKey);
        // ASSERT rather than EXPECT, because aside[0] is read next and would be out of range on an
        // empty list.
        ASSERT_EQ(aside.size(), 1) << text.toStdString();
        EXPECT_EQ(prefs->getString(aside[0]), text);
        EXPECT_EQ(prefs->getString(aside[0])->toUtf8(), text.toUtf8());
        // The list just saved is readable again, so the earlier damage has no lasting effect on
        // loading.
        EXPECT_EQ(runTask(store.load()).size(), 1);
    }
}

TEST(TodoUserTemplateLocalStore, AValueOfAnotherTypeIsKeptAsideToo) {
    auto prefs = PreferenceStore::inMemory();
    // An integer under the key can't be read as text, yet it must survive with its own type: the
    // copy is read back with getInt, not as the string "42".
    prefs->setInt(TodoUserTemplateLocalStore::kKey, 42);
    TodoUserTemplateLocalStore store(prefs, std::make_shared<FakeClock>(kNow));
    MessageCatcher catcher;
    EXPECT_TRUE(runTask(store.load()).isEmpty());
    const QStringList aside = keysKeptAside(*prefs, TodoUserTemplateLocalStore::kKey);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(prefs->getInt(aside[0]), 42);
}

TEST(TodoUserTemplateLocalStore, AsideCopySurvivesOnDisk) {
    QTemporaryDir dir;
    const QString path = dir.filePath("prefs.sqlite");
    const QString damaged = QStringLiteral("[not json \u4e2d\u6587");
    {
        auto prefs = PreferenceStore::openSqlite(path);
        prefs->setString(TodoUserTemplateLocalStore::kKey, damaged);
        TodoUserTemplateLocalStore store(prefs, std::make_shared<FakeClock>(kNow));
        MessageCatcher catcher;
        runTask(store.load());
        runTask(store.save({}));
    }
    auto reopened = PreferenceStore::openSqlite(path);
    const QStringList aside = keysKeptAside(*reopened, TodoUserTemplateLocalStore::kKey);
    ASSERT_EQ(aside.size(), 1);
    // The name is the original key, then ".unreadable.", then the clock's time in UTC with
    // milliseconds.
    EXPECT_EQ(aside[0], "todo_user_templates.v1.unreadable.2025-03-07T09:05:03.000Z");
    EXPECT_EQ(reopened->getString(aside[0]), damaged);
    // Saving an empty list writes "[]" and leaves the copy alone.
    EXPECT_EQ(reopened->getString(TodoUserTemplateLocalStore::kKey), "[]");
}

}  // namespace todo_user_template_local_store_test
