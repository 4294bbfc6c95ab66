/*
 * Exercises ListsController over a real SQLite preference store and a fake clock: making,
 * renaming, pinning, collapsing, reordering, syncing and deleting lists, and handling the groups
 * inside a list. A typical test fills the store, calls start(), acts on the controller and
 * compares the lists in memory with those decoded back from the store. It also counts writes and
 * signals since the last resetCounts(). The counts separate local edits, which emit
 * categoriesEdited, from synced lists, which are stored without it, and show that calls which
 * change nothing write nothing.
 */
#include "application/state/lists_controller.h"

#include "data/local/preference_store.h"
#include "support/test_support.h"
#include "domain/todo/todo_categories_document.h"
#include "core/json/json_reader.h"
#include "data/local/preference_salvage.h"
#include "l10n/app_localizations.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace lists_controller_test {

using Keys = ListsController::Keys;

namespace {

QStringList namesOf(const QList<TodoCategory> &lists) {
    QStringList out;
    for (const auto &c : lists) out.append(c.name);
    return out;
}

QStringList idsOf(const QList<TodoCategory> &lists) {
    QStringList out;
    for (const auto &c : lists) out.append(c.id);
    return out;
}

// Leaves the groups empty on purpose: the controller has to supply the built-in ones.
TodoCategory list(const QString &id, const QString &name, bool collapsed = false) {
    TodoCategory c;
    c.id = id;
    c.name = name;
    c.isCollapsed = collapsed;
    return c;
}

// The lists as they were last written.
QList<TodoCategory> storedLists(PreferenceStore &store) {
    // A missing key reads as an empty array, so a store that was never written compares equal to
    // no lists.
    const auto doc = JsonDocument::parse(store.getString(Keys::todoCategories).value_or("[]").toUtf8());
    return readTodoCategoryListLenient(doc->root().toArray());
}

// The lists over a real SQLite preference file (so every write is counted) and a fixed clock. Fill
// the store, then start().
class ListsFixture : public ::testing::Test {
protected:
    // Declared before the store: members are destroyed in reverse order, so the directory is
    // removed only after the fixture has let go of the database inside it.
    QTemporaryDir dir;
    std::shared_ptr<PreferenceStore> store = PreferenceStore::openSqlite(dir.filePath("preferences.sqlite"));
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7, 9, 0, 0));
    std::unique_ptr<ListsController> c;
    int notifications = 0;
    int listsChanged = 0;
    // The controller asks for this through a query that captures the fixture, so a test can flip
    // it at any time without a restart.
    bool signedIn = false;

    // The controller is given the store only here, so stored lists must be written beforehand.
    // Calling it again replaces the earlier controller, which the reordering cases rely on. Counts
    // are reset last, so writes made while filling the store or loading are left out.
    void start() {
        c = std::make_unique<ListsController>(store, clock);
        QObject::connect(c.get(), &ListsController::changed, [this] { ++notifications; });
        c->setIsSignedInQuery([this] { return signedIn; });
        QObject::connect(c.get(), &ListsController::categoriesEdited, [this] { ++listsChanged; });
        resetCounts();
    }
    void resetCounts() {
        notifications = 0;
        listsChanged = 0;
        writesAtMark = store->writesIssued();
    }
    // Writes issued to the store since the last resetCounts().
    std::uint64_t writes() const { return store->writesIssued() - writesAtMark; }

    // The controller goes first so that it can issue no further writes. What it has already issued
    // is then flushed while the directory still exists.
    void TearDown() override {
        c.reset();
        store->flushBlocking();
    }

private:
    // The store's running total at the last reset. With a mark of 5 and a total of 7, writes()
    // gives 2.
    std::uint64_t writesAtMark = 0;
};

}  // namespace

// Adds a way to start from given lists. They are encoded under the key the controller reads, so
// they go through its normal loading, including the repair of repeated ids, instead of being set
// directly.
class Lists : public ListsFixture {
protected:
    void startWith(const QList<TodoCategory> &lists) {
        store->setString(Keys::todoCategories, QString::fromUtf8(encodeTodoCategoryList(lists)));
        start();
    }
    QString name(int i) const { return c->categories()[i].name; }
};

TEST_F(Lists, CreatingAListTrimsAndTakesTheLegacyId) {
    start();
    // Covers the fallbacks along with the trimming: the unknown icon becomes list_alt and the
    // colour lemon comes out as peach.
    ASSERT_TRUE(c->saveCategory("no_such_icon", "  Work  ", "  note ", {.backgroundColorId = QString("lemon")}));
    const TodoCategory &work = c->categories().first();
    EXPECT_EQ(work.id, "legacy_Work");
    EXPECT_EQ(work.name, "Work");
    EXPECT_EQ(work.note, "note");
    EXPECT_EQ(work.iconId, "list_alt");
    EXPECT_EQ(work.backgroundColorId, "peach");
    EXPECT_FALSE(work.isPrivate());
    ASSERT_EQ(work.effectiveGroups().size(), 2);
    EXPECT_EQ(work.groups[0].id, TodoListGroup::kDefaultId);
    EXPECT_EQ(work.groups[1].id, TodoListGroup::kCompletedId);
    EXPECT_EQ(storedLists(*store), c->categories());
    EXPECT_EQ(listsChanged, 1);
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(c->lastErrorKey().has_value());

    // The same trimmed name again is refused; another letter case is another name.
    EXPECT_FALSE(c->saveCategory("work", "Work ", ""));
    EXPECT_EQ(c->lastErrorKey(), "categoryNameInvalid");
    // A refusal notifies because the error key changed, but it is no edit: notifications goes from
    // 1 to 2 while listsChanged stays at 1.
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(listsChanged, 1);
    ASSERT_TRUE(c->saveCategory("work", "work", ""));
    EXPECT_EQ(c->categories()[1].id, "legacy_work");
    EXPECT_FALSE(c->lastErrorKey().has_value());
    // An empty colour id is a case of its own. It is stored as none and does not fall back to
    // peach.
    ASSERT_TRUE(c->saveCategory("work", "Plain", "", {.backgroundColorId = QString("")}));
    EXPECT_EQ(c->categories()[2].backgroundColorId, "none");
}

TEST_F(Lists, ATakenLegacyIdGivesATimeId) {
    start();
    ASSERT_TRUE(c->saveCategory("work", "A", ""));
    // A rename keeps the id, so B still holds legacy_A. The next list named A cannot have that id
    // and takes the clock's microseconds instead.
    ASSERT_TRUE(c->saveCategory("work", "B", "", {.previousId = QString("legacy_A")}));  // rename A to B
    ASSERT_TRUE(c->saveCategory("work", "A", ""));
    const QString timeId = QString::number(clock->nowUtc().microsSinceEpoch());
    EXPECT_EQ(idsOf(c->categories()), (QStringList{"legacy_A", timeId}));
    // Within the same clock tick the next time id counts on instead of repeating.
    ASSERT_TRUE(c->saveCategory("work", "C", "", {.previousId = timeId}));
    ASSERT_TRUE(c->saveCategory("work", "A", ""));
    // The list now called C still holds the time id and the fake clock has not moved, so this A
    // gets that number plus one.
    EXPECT_EQ(c->categories()[2].id, QString::number(clock->nowUtc().microsSinceEpoch() + 1));
    EXPECT_EQ(TodoCategoryListX::ids(c->categories()).size(), 3);
}

TEST_F(Lists, NameAndNoteLimits) {
    start();
    // Each of these 20 characters takes three bytes in UTF-8, so passing shows that the limit
    // counts characters and not bytes. One more makes 21 and is refused; for the note the edge
    // lies between 500 and 501.
    const QString name20(20, QChar(u'名'));
    EXPECT_TRUE(c->saveCategory("work", name20, QString(500, 'n')));
    EXPECT_FALSE(c->saveCategory("work", name20 + "x", ""));
    EXPECT_FALSE(c->saveCategory("work", "Other", QString(501, 'n')));
    EXPECT_EQ(c->lastErrorKey(), "categoryNameInvalid");
    EXPECT_FALSE(c->saveCategory("work", "   ", ""));
    EXPECT_EQ(c->categories().size(), 1);
}

TEST_F(Lists, TheSignedInQuotaAppliesOnlyToCreating) {
    start();
    // Makes L0 to L99 while signed out. That is exactly the quota, so the first create after
    // signing in is refused.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(c->saveCategory("work", QString("L%1").arg(i), ""));
    signedIn = true;
    EXPECT_FALSE(c->saveCategory("work", "One more", ""));
    EXPECT_EQ(c->lastErrorKey(), "syncQuotaListExceeded");
    EXPECT_FALSE(c->saveCategory("work", "L3", ""));  // the name check comes first
    EXPECT_EQ(c->lastErrorKey(), "categoryNameInvalid");
    // An edit adds no list, so it passes at 100 lists even while signed in.
    EXPECT_TRUE(c->saveCategory("work", "Renamed", "", {.previousId = QString("legacy_L0")}));
    signedIn = false;
    EXPECT_TRUE(c->saveCategory("work", "One more", ""));
    EXPECT_EQ(c->categories().size(), 101);
}

// A todo saved into the built-in list makes it exist, stored and queued for sync like any list; a
// list of that name made meanwhile takes the todo, and the quota refuses as it does for creating.
TEST_F(Lists, TheBuiltInListIsMadeOnce) {
    start();
    // The built-in list has a fixed id. The given name is trimmed and matters only while no list
    // has that id, which is why the later call with another name leaves the renamed list alone.
    EXPECT_EQ(c->ensureDefaultList(" Tasks "), std::optional<QString>("todo_cat_work"));
    ASSERT_EQ(c->categories().size(), 1);
    const TodoCategory &made = c->categories().first();
    EXPECT_EQ(made.name, "Tasks");
    EXPECT_EQ(made.iconId, "list_alt");
    EXPECT_EQ(made.effectiveGroups().size(), 2);
    EXPECT_EQ(storedLists(*store), c->categories());
    EXPECT_EQ(listsChanged, 1);
    // Once there, it is the list, whatever it is called now.
    ASSERT_TRUE(c->saveCategory("work", "Work", "", {.previousId = QString("todo_cat_work")}));
    EXPECT_EQ(c->ensureDefaultList("任务"), std::optional<QString>("todo_cat_work"));
    EXPECT_EQ(namesOf(c->categories()), QStringList{"Work"});

    ASSERT_TRUE(c->deleteCategory("todo_cat_work"));
    ASSERT_TRUE(c->saveCategory("work", "Tasks", ""));
    EXPECT_EQ(c->ensureDefaultList("Tasks"), std::optional<QString>("legacy_Tasks"));
    EXPECT_EQ(c->categories().size(), 1);

    // Tasks plus L1 to L99 makes 100 lists. The next name matches none of them, so a list would
    // have to be made, and the quota refuses it.
    for (int i = 1; i < 100; ++i) ASSERT_TRUE(c->saveCategory("work", QString("L%1").arg(i), ""));
    signedIn = true;
    EXPECT_EQ(c->ensureDefaultList("任务"), std::nullopt);
    EXPECT_EQ(c->lastErrorKey(), "syncQuotaListExceeded");
    EXPECT_EQ(c->categories().size(), 100);
}

TEST_F(Lists, PasscodesAndThePinnedList) {
    start();
    ASSERT_TRUE(c->saveCategory("work", "A", ""));
    ASSERT_TRUE(c->setPinnedListId(QString("legacy_A")));
    EXPECT_EQ(store->getString(Keys::pinnedListId), "legacy_A");
    const QString hash = hashCategoryPassword("1234");

    // Making the pinned list private unpins it and removes the key.
    ASSERT_TRUE(c->saveCategory("work", "A", "", {.previousId = QString("legacy_A"), .passwordHash = hash}));
    EXPECT_EQ(c->categories()[0].passwordHash, hash);
    EXPECT_FALSE(c->pinnedListId().has_value());
    EXPECT_FALSE(store->containsKey(Keys::pinnedListId));
    // A private list cannot be pinned, so the pin cannot come back while the hash is set.
    EXPECT_FALSE(c->setPinnedListId(QString("legacy_A")));

    // Neither a hash nor the clear flag keeps the hash; the clear flag beats a given hash.
    ASSERT_TRUE(c->saveCategory("work", "A2", "", {.previousId = QString("legacy_A")}));
    EXPECT_EQ(c->categories()[0].passwordHash, hash);
    ASSERT_TRUE(
        c->saveCategory("work", "A2", "",
                        {.previousId = QString("legacy_A"), .passwordHash = QString("x"), .clearPasswordHash = true}));
    EXPECT_FALSE(c->categories()[0].passwordHash.has_value());

    // Editing a list that no longer exists changes nothing but the error key.
    EXPECT_FALSE(c->saveCategory("work", "   ", ""));
    // The refused blank name just before leaves an error key, so the edit of the missing id can be
    // seen to clear it. That edit still returns true: callers cannot tell from the result that
    // nothing was saved.
    const auto before = c->categories();
    EXPECT_TRUE(c->saveCategory("work", "Ghost", "", {.previousId = QString("gone")}));
    EXPECT_EQ(c->categories(), before);
    EXPECT_FALSE(c->lastErrorKey().has_value());
}

TEST_F(Lists, Pinning) {
    start();
    resetCounts();
    EXPECT_TRUE(c->setPinnedListId(QString("smart_list:today")));  // no list needed
    EXPECT_EQ(listsChanged, 1);
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(c->setPinnedListId(QString(" smart_list:today ")));  // same: nothing happens
    EXPECT_EQ(notifications, 1);
    // An id without the smart_list: prefix must name an existing list. The refusal keeps the
    // earlier pin and, unlike a refused saveCategory(), sets no error key.
    EXPECT_FALSE(c->setPinnedListId(QString("missing")));
    EXPECT_EQ(c->pinnedListId(), "smart_list:today");
    EXPECT_FALSE(c->lastErrorKey().has_value());
    // A blank id means no pin. The stored key is removed rather than set to an empty string.
    EXPECT_TRUE(c->setPinnedListId(QString("  ")));
    EXPECT_FALSE(c->pinnedListId().has_value());
    EXPECT_FALSE(store->containsKey(Keys::pinnedListId));

    ASSERT_TRUE(c->saveCategory("work", "A", ""));
    ASSERT_TRUE(c->setPinnedListId(QString("legacy_A")));
    resetCounts();
    ASSERT_TRUE(c->deleteCategory("legacy_A"));
    EXPECT_FALSE(c->pinnedListId().has_value());
    EXPECT_FALSE(store->containsKey(Keys::pinnedListId));
    EXPECT_EQ(listsChanged, 1);  // once, with the pin already gone
}

TEST_F(Lists, CollapsingMovesAListToTheEnd) {
    // Collapsed lists stay behind the expanded ones. Collapsing b gives A, C, B; collapsing c puts
    // it behind b, giving A, B, C. Expanding c moves it up behind A, the last expanded list.
    startWith({list("a", "A"), list("b", "B"), list("c", "C")});
    ASSERT_TRUE(c->setCategoryCollapsed("b", true));
    EXPECT_EQ(namesOf(c->categories()), (QStringList{"A", "C", "B"}));
    ASSERT_TRUE(c->setCategoryCollapsed("c", true));
    EXPECT_EQ(namesOf(c->categories()), (QStringList{"A", "B", "C"}));
    ASSERT_TRUE(c->setCategoryCollapsed("c", false));
    EXPECT_EQ(namesOf(c->categories()), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(storedLists(*store), c->categories());

    resetCounts();
    // Asking for the state a list already has succeeds without a write or a signal, while an
    // unknown id fails just as quietly.
    EXPECT_TRUE(c->setCategoryCollapsed("b", true));  // already collapsed
    EXPECT_FALSE(c->setCategoryCollapsed("zzz", true));
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(notifications, 0);
}

TEST_F(Lists, ExpandingPutsAListBehindTheLastExpandedOne) {
    // Both c and b start collapsed, in that order. Expanding b must lift it over c to the place
    // right behind A.
    startWith({list("a", "A"), list("c", "C", true), list("b", "B", true)});
    ASSERT_TRUE(c->setCategoryCollapsed("b", false));
    EXPECT_EQ(namesOf(c->categories()), (QStringList{"A", "B", "C"}));
}

TEST_F(Lists, Reordering) {
    const QList<TodoCategory> initial = {list("a", "A"), list("n", " "), list("b", "B"), list("x", "X", true),
                                         list("c", "C")};
    // Positions count only expanded lists with a name, here A, B and C as 0, 1 and 2. The target
    // is a gap in the order before the move: 0 to 2 puts A in front of C, giving B, A, C, and 0 to
    // 3 puts it last. So from runs from 0 to 2 and to from 0 to 3. A real move also sends the
    // uncounted lists to the end, X before the blank one.
    const struct {
        int from, to;
        bool ok;
        QStringList names;
    } cases[] = {
        {0, 2, true, {"B", "A", "C", "X", " "}},  {2, 0, true, {"C", "A", "B", "X", " "}},
        {0, 3, true, {"B", "C", "A", "X", " "}},  {0, 1, true, {"A", " ", "B", "X", "C"}},  // no move: nothing changes
        {0, 4, false, {"A", " ", "B", "X", "C"}}, {-1, 0, false, {"A", " ", "B", "X", "C"}},
        {3, 0, false, {"A", " ", "B", "X", "C"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << k.from << "->" << k.to);
        store->setString(Keys::todoCategories, QString::fromUtf8(encodeTodoCategoryList(initial)));
        start();
        EXPECT_EQ(c->reorderCategories(k.from, k.to), k.ok);
        EXPECT_EQ(namesOf(c->categories()), k.names);
        // Moving 0 to 1 is valid but leaves A where it is, so it returns true and must neither
        // write nor signal.
        const bool moved = k.ok && k.names != namesOf(initial);
        EXPECT_EQ(writes(), moved ? 1u : 0u);
        EXPECT_EQ(listsChanged, moved ? 1 : 0);
    }
}

TEST_F(Lists, ListsArrivingFromSync) {
    startWith({list("a", "A")});
    ASSERT_TRUE(c->setPinnedListId(QString("a")));
    resetCounts();

    c->applySyncedCategories({list("a", " A ")});  // equal once normalised
    // Lists that all have blank names count as no lists, and an empty set is ignored, so neither
    // wipes the local ones.
    c->applySyncedCategories({list("x", "  "), list("y", "")});
    c->applySyncedCategories({});
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(notifications, 0);

    // A list arriving without an id gets one from its trimmed name, just as a newly created one
    // does. It also receives the fallback icon and the two built-in groups.
    TodoCategory incoming = list("", " New ");
    incoming.iconId = "unknown_icon";
    c->applySyncedCategories({list("a", "A"), incoming});
    ASSERT_EQ(c->categories().size(), 2);
    EXPECT_EQ(c->categories()[1].id, "legacy_New");
    EXPECT_EQ(c->categories()[1].iconId, "list_alt");
    EXPECT_EQ(c->categories()[1].groups.size(), 2);
    EXPECT_EQ(listsChanged, 0);  // synced lists are not pushed back
    EXPECT_EQ(c->pinnedListId(), "a");

    // The pin follows the synced lists.
    c->applySyncedCategories({list("b", "B")});
    EXPECT_FALSE(c->pinnedListId().has_value());
    c->applySyncedPinnedListId(QString("b"), true);
    EXPECT_EQ(c->pinnedListId(), "b");
    c->applySyncedPinnedListId(std::nullopt, false);  // the document carried no pin
    EXPECT_EQ(c->pinnedListId(), "b");
    // With the flag true the value replaces the pin. An id that names no list therefore clears it,
    // where setPinnedListId() would refuse and keep the old one.
    c->applySyncedPinnedListId(QString("zzz"), true);
    EXPECT_FALSE(c->pinnedListId().has_value());
    c->applySyncedPinnedListId(QString("smart_list:important"), true);
    EXPECT_EQ(store->getString(Keys::pinnedListId), "smart_list:important");
    EXPECT_EQ(listsChanged, 0);
}

TEST_F(Lists, ImportedAndPerAccountLists) {
    startWith({list("a", "A")});
    c->applyImportedCategories({}, true);
    c->applyImportedCategories({list("x", " ")}, true);
    EXPECT_EQ(writes(), 0u);
    // An import replaces the lists instead of merging, so A is gone. The flag decides whether
    // categoriesEdited is emitted: not here, but once for the import of C below.
    c->applyImportedCategories({list("b", "B")}, false);
    EXPECT_EQ(namesOf(c->categories()), QStringList{"B"});
    EXPECT_EQ(listsChanged, 0);
    c->applyImportedCategories({list("c", "C")}, true);
    EXPECT_EQ(listsChanged, 1);

    resetCounts();
    // Switching to equal lists does nothing. Different ones are stored and notify once, yet are
    // not reported as an edit.
    c->replaceCategoriesForAccountSwitch(c->categories());
    EXPECT_EQ(notifications, 0);
    c->replaceCategoriesForAccountSwitch({list("d", "D"), list("e", "E")});
    EXPECT_EQ(namesOf(storedLists(*store)), (QStringList{"D", "E"}));
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(listsChanged, 0);
}

TEST_F(Lists, NoTwoListsShareAnId) {
    // A stored value with a repeated id (and a blank one) from an older version.
    startWith({list("legacy_Home", "Home"), list("legacy_Home", "Work"), list("", "Home"), list("legacy_Home_2", "X")});
    // The first holder keeps legacy_Home. The second cannot become legacy_Home_2, which X holds
    // further down, so it gets _3. The blank id stays blank on loading; ensureCategoryIds() then
    // derives legacy_Home from the name and has to go on to _4.
    EXPECT_EQ(idsOf(c->categories()), (QStringList{"legacy_Home", "legacy_Home_3", "", "legacy_Home_2"}));
    c->ensureCategoryIds();
    EXPECT_EQ(idsOf(c->categories()), (QStringList{"legacy_Home", "legacy_Home_3", "legacy_Home_4", "legacy_Home_2"}));
    EXPECT_EQ(idsOf(storedLists(*store)), idsOf(c->categories()));
    // The repaired ids are written to the store without any signal, so bound views are not told of
    // them by this call.
    EXPECT_EQ(listsChanged, 0);
    EXPECT_EQ(notifications, 0);

    // Deleting one list leaves the others.
    ASSERT_TRUE(c->deleteCategory("legacy_Home"));
    EXPECT_EQ(namesOf(c->categories()), (QStringList{"Work", "Home", "X"}));

    // Incoming lists get the same treatment, the same way on every device.
    c->applySyncedCategories({list("s", "One"), list("s", "Two"), list("", "One")});
    // Only ids must differ, so two lists named One are both kept. The blank id becomes legacy_One,
    // which no other list holds.
    EXPECT_EQ(idsOf(c->categories()), (QStringList{"s", "s_2", "legacy_One"}));
    resetCounts();
    // The same input must give the same ids again. Otherwise each sync would look like a change
    // and notify.
    c->applySyncedCategories({list("s", "One"), list("s", "Two"), list("", "One")});
    EXPECT_EQ(notifications, 0);
}

TEST_F(Lists, PartlyUnreadableStoredListsAreKeptAside) {
    // The second entry has a number for its name and cannot be read, while the first can. Loading
    // keeps A and must not lose the raw text of b.
    store->setString(Keys::todoCategories, R"([{"id":"a","name":"A"},{"id":"b","name":5}])");
    start();
    EXPECT_EQ(namesOf(c->categories()), QStringList{"A"});
    // The copy's key is only known by its prefix, so all keys are searched for one whose value
    // still contains b.
    bool kept = false;
    for (const QString &k : store->keys()) {
        if (k.startsWith(unreadableValuePrefix(Keys::todoCategories))) kept = store->getString(k)->contains("\"b\"");
    }
    EXPECT_TRUE(kept);
}

TEST_F(Lists, Helpers) {
    // The id a occurs twice: a lookup returns the first list with it, and ids() names it once.
    // Lookups respect letter case, so A finds nothing.
    const QList<TodoCategory> lists = {list("a", "A"), list("b", "B"), list("a", "A again")};
    EXPECT_EQ(TodoCategoryListX::categoryById(lists, "a")->name, "A");
    EXPECT_FALSE(TodoCategoryListX::categoryById(lists, "A").has_value());
    // A screen never shows a list's raw id: the built-in list's id goes by its name, any other
    // by the list its todos are gathered in.
    const AppLocalizations &en = AppLocalizations::english();
    EXPECT_EQ(TodoCategoryListX::displayNameForId(lists, "b", en), "B");
    EXPECT_EQ(TodoCategoryListX::displayNameForId(lists, "gone", en), "Other");
    EXPECT_EQ(TodoCategoryListX::displayNameForId(lists, "todo_cat_work", en), "Tasks");
    EXPECT_EQ(TodoCategoryListX::displayNameForId(lists, "todo_cat_work", AppLocalizations::chinese()), "任务");
    EXPECT_EQ(TodoCategoryListX::displayNameForId({list("todo_cat_work", "Work")}, "todo_cat_work", en), "Work");
    EXPECT_EQ(TodoCategoryListX::ids(lists), (QStringList{"a", "b"}));

    const QString h = hashCategoryPassword("1234");
    // Fixed digests pin the format, lower-case hex of SHA-256 over the UTF-8 bytes. Hashes already
    // stored would stop matching if it changed.
    EXPECT_EQ(h, "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4");
    EXPECT_EQ(hashCategoryPassword(""), "e3b021cf675f0899c37facfd21ee4521f41936ef885fcc8988be15649731e707");
    // UTF-8 bytes of "密码".
    EXPECT_EQ(
        hashCategoryPassword(QStringLiteral("密码")),
        QString::fromLatin1(
            QCryptographicHash::hash(QByteArray("\xe5\xaf\x86\xe7\xa0\x81"), QCryptographicHash::Sha256).toHex()));

    // Names are trimmed before matching. Both forms of A map to the existing list, the blank one
    // is dropped, and the two Bs share one pending list. Five names thus give four ids, so the ids
    // do not line up with the names by index.
    const auto merged = mergeProposedTodoCategories({list("a", "A")}, "code", {"A", "  A ", " ", "B", "B"});
    EXPECT_EQ(merged.ids, (QStringList{"a", "a", "pending_todo_cat:B", "pending_todo_cat:B"}));
    ASSERT_EQ(merged.categories.size(), 2);
    EXPECT_EQ(merged.categories[1].name, "B");
    EXPECT_EQ(merged.categories[1].iconId, "code");
    EXPECT_TRUE(merged.categories[1].groups.isEmpty());
    EXPECT_TRUE(TodoCategory::isPendingId(merged.categories[1].id));
}

// ---- groups -------------------------------------------------------------------------------------------

class ListGroups : public Lists {
protected:
    // The completed group is left out, so that it has to be filled in: groups() gives the default
    // group, A and completed, at indexes 0 to 2.
    void SetUp() override {
        TodoCategory l = list("l", "List");
        TodoListGroup a;
        a.id = "group_a";
        a.name = "A";
        a.sortOrder = 1;
        l.groups = {TodoListGroup::builtInDefault(), a};
        startWith({l});
    }
    QList<TodoListGroup> groups() const { return c->categories()[0].effectiveGroups(); }
    // Joins name and sort order, as in A:1, so that one comparison checks both the order and the
    // numbering without gaps.
    QStringList groupNames() const {
        QStringList out;
        for (const auto &g : groups()) out.append(QString("%1:%2").arg(g.name).arg(g.sortOrder));
        return out;
    }
};

TEST_F(ListGroups, AddingAGroup) {
    const auto id = c->addTodoGroup("l", "  B  ");
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(id->startsWith("group_"));
    // A new group goes in before the completed one, which stays last and is renumbered from 2 to
    // 3.
    EXPECT_EQ(groupNames(), (QStringList{"默认分组:0", "A:1", "B:2", "已完成:3"}));
    EXPECT_EQ(storedLists(*store)[0].groups, groups());  // stored in normal form
    EXPECT_EQ(listsChanged, 1);
    EXPECT_FALSE(c->lastErrorKey().has_value());

    clock->advanceMicros(1);
    // Forty characters is the longest group name; the first failure below uses 41.
    EXPECT_TRUE(c->addTodoGroup("l", QString(40, 'g')).has_value());

    resetCounts();
    const struct {
        QString list, name, key;
    } failures[] = {
        {"l", QString(41, 'g'), "groupNameEmptyOrTooLong"},
        {"l", "   ", "groupNameEmptyOrTooLong"},
        {"l", "默认分组", "groupNameDuplicate"},
        {"l", "已完成", "groupNameDuplicate"},
        {"l", " A ", "groupNameDuplicate"},
        {"nope", "C", "categoryNotFound"},
    };
    for (const auto &f : failures) {
        EXPECT_FALSE(c->addTodoGroup(f.list, f.name).has_value());
        EXPECT_EQ(c->lastErrorKey(), f.key);
    }
    // Each of the six failures sets a key and notifies, but none reaches the store.
    EXPECT_EQ(notifications, 6);
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(listsChanged, 0);
}

TEST_F(ListGroups, TwoGroupsAddedInOneClockTickGetDistinctIds) {
    const auto b = c->addTodoGroup("l", "B");
    const auto d = c->addTodoGroup("l", "D");
    ASSERT_TRUE(b && d);
    EXPECT_NE(*b, *d);
    // The default group, A, B, D and completed.
    EXPECT_EQ(groups().size(), 5);
}

TEST_F(ListGroups, RenamingAGroup) {
    ASSERT_TRUE(c->addTodoGroup("l", "B"));
    resetCounts();
    // The duplicate check leaves out the group being renamed. Unlike the collapse and sort
    // setters, a rename to the same value still writes and counts as an edit.
    EXPECT_TRUE(c->renameTodoGroup("l", "group_a", "A"));  // its own name: allowed and stored
    EXPECT_EQ(writes(), 1u);
    EXPECT_EQ(listsChanged, 1);
    EXPECT_FALSE(c->renameTodoGroup("l", "group_a", "B"));
    EXPECT_EQ(c->lastErrorKey(), "groupNameDuplicate");
    EXPECT_FALSE(c->renameTodoGroup("l", "group_zzz", "Z"));
    EXPECT_EQ(c->lastErrorKey(), "groupNotFound");
    EXPECT_FALSE(c->renameTodoGroup("nope", "group_a", "Z"));
    EXPECT_EQ(c->lastErrorKey(), "categoryNotFound");
    EXPECT_FALSE(c->renameTodoGroup("l", "group_a", ""));
    EXPECT_EQ(c->lastErrorKey(), "groupNameEmptyOrTooLong");

    // A built-in group can be renamed, which frees its old name.
    EXPECT_TRUE(c->renameTodoGroup("l", TodoListGroup::kDefaultId, "Inbox"));
    EXPECT_FALSE(c->lastErrorKey().has_value());
    EXPECT_TRUE(c->addTodoGroup("l", "默认分组").has_value());
    EXPECT_EQ(groups().first().name, "Inbox");
}

TEST_F(ListGroups, DeletingAGroup) {
    ASSERT_TRUE(c->addTodoGroup("l", "B"));
    EXPECT_FALSE(c->deleteTodoGroup("l", TodoListGroup::kCompletedId));
    EXPECT_EQ(c->lastErrorKey(), "builtInGroupNotDeletable");
    EXPECT_FALSE(c->deleteTodoGroup("l", TodoListGroup::kDefaultId));
    resetCounts();
    // An unknown group or list returns false without touching the error key, so the key from the
    // earlier refusal is still there. A caller cannot take the key as the reason for this failure.
    EXPECT_FALSE(c->deleteTodoGroup("l", "group_zzz"));
    EXPECT_FALSE(c->deleteTodoGroup("nope", "group_a"));
    EXPECT_EQ(c->lastErrorKey(), "builtInGroupNotDeletable");  // left as it was
    EXPECT_EQ(notifications, 0);

    EXPECT_TRUE(c->deleteTodoGroup("l", "group_a"));
    // The numbers close up after the removal: B goes from 2 to 1 and completed from 3 to 2.
    EXPECT_EQ(groupNames(), (QStringList{"默认分组:0", "B:1", "已完成:2"}));
    EXPECT_FALSE(c->lastErrorKey().has_value());
    EXPECT_EQ(listsChanged, 1);
}

TEST_F(ListGroups, MovingAGroup) {
    ASSERT_TRUE(c->addTodoGroup("l", "B"));
    c->renameTodoGroup("l", "group_a", "A");  // sets nothing on success but clears the key
    resetCounts();
    // A move past the top, or past the last group before completed, is refused, and completed
    // itself does not move. These refusals neither notify nor set a key.
    EXPECT_FALSE(c->moveTodoGroup("l", TodoListGroup::kDefaultId, true));
    EXPECT_FALSE(c->moveTodoGroup("l", groups()[2].id, false));  // B is the last active group
    EXPECT_FALSE(c->moveTodoGroup("l", TodoListGroup::kCompletedId, true));
    EXPECT_FALSE(c->moveTodoGroup("l", TodoListGroup::kCompletedId, false));
    EXPECT_FALSE(c->moveTodoGroup("nope", "group_a", true));
    EXPECT_EQ(notifications, 0);

    // The last argument is true for up and false for down. B at index 2 changes places with A.
    EXPECT_TRUE(c->moveTodoGroup("l", groups()[2].id, true));
    EXPECT_EQ(groupNames(), (QStringList{"默认分组:0", "B:1", "A:2", "已完成:3"}));
    EXPECT_TRUE(c->moveTodoGroup("l", TodoListGroup::kDefaultId, false));  // the default group moves too
    EXPECT_EQ(groupNames(), (QStringList{"B:0", "默认分组:1", "A:2", "已完成:3"}));
    EXPECT_EQ(listsChanged, 2);
    EXPECT_EQ(storedLists(*store)[0].groups, groups());
}

TEST_F(ListGroups, CollapseAndSortMode) {
    // Group A already sorts by importance and the completed group is already open, so both calls
    // succeed without a write.
    EXPECT_TRUE(c->setTodoGroupSortMode("l", "group_a", TodoGroupSortMode::importance));  // unchanged
    EXPECT_TRUE(c->setTodoGroupCollapsed("l", TodoListGroup::kCompletedId, false));
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(c->setTodoGroupCollapsed("l", "group_zzz", true));
    EXPECT_FALSE(c->setTodoGroupSortMode("nope", "group_a", TodoGroupSortMode::updatedAt));

    EXPECT_TRUE(c->setTodoGroupSortMode("l", "group_a", TodoGroupSortMode::updatedAt));
    // The completed group can be collapsed, although it can be neither moved nor deleted.
    EXPECT_TRUE(c->setTodoGroupCollapsed("l", TodoListGroup::kCompletedId, true));
    EXPECT_EQ(groups()[1].sortMode, TodoGroupSortMode::updatedAt);
    EXPECT_TRUE(groups()[2].collapsed);
    EXPECT_EQ(listsChanged, 2);
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(storedLists(*store)[0].groups, groups());
}

}  // namespace lists_controller_test
