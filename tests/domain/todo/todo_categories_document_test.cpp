/*
 * Checks how a categories document is read from JSON, written back and merged with the lists held
 * locally. The reader notes which optional keys a list carried, and the merges use that record: a
 * carried key wins even when null or empty, and a missing one takes the local value of the list
 * with the same id. The five merges run as a chain, the output of one being the input of the next.
 * Afterwards a separate test per field tells whether a merge result differs from the document in
 * that field.
 */
#include "domain/todo/todo_categories_document.h"
#include "core/json/json_reader.h"
#include "core/app_error.h"

#include <gtest/gtest.h>

namespace {

// The parse result is used without a check, so the text must be well-formed JSON with an object at
// its root. A FormatError thrown by fromJson passes through to the caller, which the failed-read
// test relies on.
TodoCategoriesDocument readDoc(const char *json) {
    const auto doc = JsonDocument::parse(QByteArray(json));
    return TodoCategoriesDocument::fromJson(doc->root().toObject());
}

// The optional fields are set to something other than what an absent key reads as (icon "pets"
// against "list_alt", collapsed true against false), so a value kept from the local side can't be
// mistaken for a default. The name equals the id, so a remote "Shared" is told apart from the
// local "shared".
TodoCategory localList(const char *id) {
    TodoCategory c;
    c.id = QString::fromUtf8(id);
    c.name = c.id;
    c.iconId = QStringLiteral("pets");
    c.backgroundColorId = QStringLiteral("sage");
    c.passwordHash = QStringLiteral("local-hash");
    c.isCollapsed = true;
    // Neither built-in group is listed. The normal form of these groups is therefore longer than
    // the list itself: group_default 0, group_a 1, group_b 2, group_completed 3.
    c.groups = {TodoListGroup{"group_a", "A", 1, false, TodoGroupSortMode::importance},
                TodoListGroup{"group_b", "B", 2, true, TodoGroupSortMode::updatedAt}};
    return c;
}

// Keeps the output of every stage, because a preservation test is given the result of its own
// merge. The last stage, groups, holds the combined result of all five.
struct Merged {
    QList<TodoCategory> icons, colours, passwords, collapsed, groups;
    bool keptIcons, keptColours, keptPasswords, keptCollapsed, keptGroups;
};

// The sync pass's calling order.
Merged applyMerges(const TodoCategoriesDocument &doc, const QList<TodoCategory> &local) {
    Merged m;
    // The icon merge starts from the document's own categories. The later ones take the previous
    // result as their first argument; passing the document's lists again would lose what the
    // earlier stages had kept.
    m.icons = doc.categoriesPreservingLocalIcons(local);
    m.colours = doc.categoriesPreservingLocalBackgroundColors(m.icons, local);
    m.passwords = doc.categoriesPreservingLocalPasswords(m.colours, local);
    m.collapsed = doc.categoriesPreservingLocalCollapsed(m.passwords, local);
    m.groups = doc.categoriesPreservingLocalGroups(m.collapsed, local);
    m.keptIcons = doc.didPreserveLocalIcons(m.icons);
    m.keptColours = doc.didPreserveLocalBackgroundColors(m.colours);
    m.keptPasswords = doc.didPreserveLocalPasswords(m.passwords);
    m.keptCollapsed = doc.didPreserveLocalCollapsed(m.collapsed);
    m.keptGroups = doc.didPreserveLocalGroups(m.groups);
    return m;
}

}  // namespace

// A categories value that is no array voids the rest too: the valid pinned id and time beside it
// are dropped, and even hasPinnedListId stays false although the key was there.
TEST(TodoCategoriesDocument, NonArrayCategoriesGiveTheEmptyDocument) {
    for (const char *json : {R"({"categories":"x","pinnedListId":"a","updatedAt":"2024-01-01T00:00:00Z"})", R"({})"}) {
        const auto doc = readDoc(json);
        EXPECT_TRUE(doc.categories.isEmpty());
        EXPECT_FALSE(doc.hasPinnedListId) << json;
        EXPECT_FALSE(doc.pinnedListId);
        EXPECT_FALSE(doc.updatedAt);
        const QJsonObject back = doc.toJson();
        EXPECT_EQ(back["categories"], QJsonArray());
        // No pinned list is written as an empty string, while a missing time leaves its key out
        // altogether.
        EXPECT_EQ(back["pinnedListId"], "");
        EXPECT_FALSE(back.contains("updatedAt"));
        EXPECT_TRUE(TodoCategoriesDocument::shouldSeedFromLocal(doc));
    }
}

TEST(TodoCategoriesDocument, PinnedIdAndTime) {
    // hasPinnedListId records that the key was present, not that it held something usable, so a
    // blank id sets the flag and still gives no value.
    const auto blank = readDoc(R"({"categories":[],"pinnedListId":"  ","updatedAt":""})");
    EXPECT_TRUE(blank.hasPinnedListId);
    EXPECT_FALSE(blank.pinnedListId);
    EXPECT_FALSE(blank.updatedAt);

    const auto set =
        readDoc(R"({"categories":[],"pinnedListId":" smart_list:today ","updatedAt":"2024-03-05T10:00:00+08:00"})");
    EXPECT_EQ(set.pinnedListId, "smart_list:today");
    ASSERT_TRUE(set.updatedAt);
    EXPECT_TRUE(set.updatedAt->isUtc());
    // 10:00 at +08:00 is 02:00 UTC; the offset is applied on reading and not kept.
    EXPECT_EQ(*set.updatedAt, Instant::fromUtcFields(2024, 3, 5, 2));

    // A time that can't be read, or has the wrong type, counts as no time and doesn't fail the
    // read.
    EXPECT_FALSE(readDoc(R"({"categories":[],"updatedAt":"yesterday"})").updatedAt);
    EXPECT_FALSE(readDoc(R"({"categories":[],"updatedAt":5})").updatedAt);
    EXPECT_TRUE(readDoc(R"({"categories":[],"pinnedListId":7})").hasPinnedListId);

    TodoCategoriesDocument out;
    // Local 10:00 comes out as 02:00Z only where the local zone is UTC+8 on that date, so the
    // expectation below depends on the zone the test runs in.
    out.updatedAt = Instant::fromLocalFields(2024, 3, 5, 10);  // written in UTC
    out.pinnedListId = QStringLiteral("p");
    const QJsonObject json = out.toJson();
    EXPECT_EQ(json["updatedAt"], "2024-03-05T02:00:00.000Z");
    EXPECT_EQ(json["pinnedListId"], "p");
}

TEST(TodoCategoriesDocument, RecordsCarriedKeysAndDropsNamelessLists) {
    // Presence of the key is what gets recorded: list "a" carries null, "" and [] and is still in
    // all five sets. List "c" has a blank name, so it is dropped and its id appears in none of
    // them. The string element is skipped.
    const auto doc = readDoc(R"({"categories":[
        {"id":"a","name":"A","icon":null,"backgroundColorId":null,"passwordHash":"","collapsed":false,"groups":[]},
        {"id":"b","name":"B","iconId":"pets"},
        {"id":"c","name":"   ","icon":"pets","groups":[]},
        "not a list"
    ]})");
    ASSERT_EQ(doc.categories.size(), 2);
    // "b" is here through "iconId", which counts as carrying an icon just as "icon" does.
    EXPECT_EQ(doc.listIdsWithIcon, (QSet<QString>{"a", "b"}));
    EXPECT_EQ(doc.listIdsWithBackgroundColor, QSet<QString>{"a"});
    EXPECT_EQ(doc.listIdsWithPasswordHash, QSet<QString>{"a"});
    EXPECT_EQ(doc.listIdsWithCollapsed, QSet<QString>{"a"});
    EXPECT_EQ(doc.listIdsWithGroups, QSet<QString>{"a"});
    EXPECT_FALSE(TodoCategoriesDocument::shouldSeedFromLocal(doc));
}

// A name that is absent or not a string is an error for the whole document, so the good list "a"
// is lost with it. A blank name only drops its own list.
TEST(TodoCategoriesDocument, AListWithoutANameFailsTheWholeRead) {
    EXPECT_THROW(readDoc(R"({"categories":[{"id":"a","name":"A"},{"id":"b"}]})"), FormatError);
    EXPECT_THROW(readDoc(R"({"categories":[{"id":"a","name":4}]})"), FormatError);
}

TEST(TodoCategoriesDocument, MergeKeepsLocalValuesWhereTheRemoteSaidNothing) {
    const auto doc = readDoc(R"({"categories":[{"id":"shared","name":"Shared"},{"id":"remote","name":"Remote"}]})");
    const auto m = applyMerges(doc, {localList("shared"), localList("local-only")});
    // The result follows the document's lists and their order. "local-only" is not added, so the
    // merges never bring back a list the remote copy lacks.
    ASSERT_EQ(m.groups.size(), 2);

    const TodoCategory &shared = m.groups[0];
    EXPECT_EQ(shared.name, "Shared");  // carried fields come from the remote copy
    EXPECT_EQ(shared.iconId, "pets");
    EXPECT_EQ(shared.backgroundColorId, "sage");
    EXPECT_EQ(shared.passwordHash, "local-hash");
    EXPECT_TRUE(shared.isPrivate());
    EXPECT_TRUE(shared.isCollapsed);
    // The groups are taken over as they stand, without the built-in ones being added.
    EXPECT_EQ(shared.groups, localList("shared").groups);

    // A remote-only list that lacks every optional key reads with the defaults.
    const TodoCategory &remote = m.groups[1];
    EXPECT_EQ(remote.iconId, "list_alt");
    EXPECT_FALSE(remote.backgroundColorId);
    EXPECT_FALSE(remote.passwordHash);
    EXPECT_FALSE(remote.isCollapsed);
    EXPECT_EQ(remote.effectiveGroups(), TodoListGroup::ensureDefaults({}));

    // One differing list is enough to make a test true: "remote" kept nothing, but "shared" did.
    EXPECT_TRUE(m.keptIcons);
    EXPECT_TRUE(m.keptColours);
    EXPECT_TRUE(m.keptPasswords);
    EXPECT_TRUE(m.keptCollapsed);
    EXPECT_TRUE(m.keptGroups);
}

TEST(TodoCategoriesDocument, CarriedKeysWinEvenWhenEmptyOrNull) {
    const auto doc = readDoc(R"({"categories":[{"id":"shared","name":"Shared","icon":null,"passwordHash":"",
        "backgroundColorId":null,"collapsed":false,"groups":[]}]})");
    const auto m = applyMerges(doc, {localList("shared")});
    const TodoCategory &shared = m.groups[0];
    // The null icon was read as "list_alt", and as the key was carried this replaces the local
    // "pets".
    EXPECT_EQ(shared.iconId, "list_alt");
    // An empty hash is a value of its own, distinct from none. It overrides "local-hash" and so
    // makes the list no longer private.
    EXPECT_EQ(shared.passwordHash, "");
    EXPECT_FALSE(shared.isPrivate());
    EXPECT_FALSE(shared.backgroundColorId);
    EXPECT_FALSE(shared.isCollapsed);
    EXPECT_TRUE(shared.groups.isEmpty());
    EXPECT_FALSE(m.keptIcons || m.keptColours || m.keptPasswords || m.keptCollapsed || m.keptGroups);
}

TEST(TodoCategoriesDocument, FullyCarriedDocumentComesBackUnchanged) {
    const auto doc = readDoc(R"({"categories":[{"id":"x","name":"X","icon":"cake","backgroundColorId":"#112233",
        "passwordHash":"h","collapsed":true,"groups":[{"id":"group_q","name":"Q","sortOrder":0}]}]})");
    const auto m = applyMerges(doc, {localList("x")});
    // Compares whole lists, so a merge that touched a carried field, or swapped in a local one,
    // would show here.
    EXPECT_EQ(m.groups, doc.categories);
    EXPECT_FALSE(m.keptIcons || m.keptColours || m.keptPasswords || m.keptCollapsed || m.keptGroups);
}

TEST(TodoCategoriesDocument, OnlyTheMissingFieldIsTakenAndOnlyItsTestFires) {
    const auto doc = readDoc(R"({"categories":[{"id":"x","name":"X","icon":"cake","backgroundColorId":"mint",
        "passwordHash":"h","collapsed":false}]})");
    // The groups key is the one left out, so the last merge is the only one that has something to
    // take from the local list.
    const auto m = applyMerges(doc, {localList("x")});
    EXPECT_EQ(m.groups[0].iconId, "cake");
    EXPECT_EQ(m.groups[0].groups, localList("x").groups);
    EXPECT_FALSE(m.keptIcons || m.keptColours || m.keptPasswords || m.keptCollapsed);
    EXPECT_TRUE(m.keptGroups);
}

// The keys are missing, but the local list has no colour or hash to offer either. The fields stay
// empty and the two tests report nothing kept, since they compare values and not whether a merge
// ran.
TEST(TodoCategoriesDocument, LocalNoneKeepsTheRemoteValue) {
    const auto doc = readDoc(R"({"categories":[{"id":"x","name":"X"}]})");
    TodoCategory local = localList("x");
    local.backgroundColorId.reset();
    local.passwordHash.reset();
    const auto m = applyMerges(doc, {local});
    EXPECT_FALSE(m.groups[0].backgroundColorId);
    EXPECT_FALSE(m.groups[0].passwordHash);
    EXPECT_FALSE(m.keptColours);
    EXPECT_FALSE(m.keptPasswords);
}

TEST(TodoCategoriesDocument, PreservationTestsCompareByPosition) {
    const auto doc = readDoc(R"({"categories":[{"id":"x","name":"X"}]})");
    EXPECT_FALSE(doc.didPreserveLocalIcons({}));  // counts differ
    TodoCategory changed = doc.categories[0];
    // The order is swapped and the document's own list has no groups, yet both normalise to
    // group_default 0, group_completed 1.
    changed.groups = {TodoListGroup::builtInCompleted(), TodoListGroup::builtInDefault()};  // same normal form
    EXPECT_FALSE(doc.didPreserveLocalGroups({changed}));
    // Index 0 is the completed group here. Its collapsed state survives normalising, so the two
    // forms now differ.
    changed.groups[0].collapsed = true;
    EXPECT_TRUE(doc.didPreserveLocalGroups({changed}));
}

TEST(TodoCategoriesDocument, GroupsEqualUsesTheNormalForm) {
    const TodoListGroup a{"group_a", "A", 9, false, TodoGroupSortMode::importance};
    // The order 9 becomes 1 once the default group stands before it, which matches the second
    // list. Name and sort mode are compared as well, as the next two checks show.
    EXPECT_TRUE(
        TodoCategoriesDocument::groupsEqual({a}, {TodoListGroup::builtInDefault(), a.copyWith(std::nullopt, 1)}));
    EXPECT_FALSE(TodoCategoriesDocument::groupsEqual({a}, {a.copyWith(QStringLiteral("B"))}));
    EXPECT_FALSE(TodoCategoriesDocument::groupsEqual(
        {a}, {a.copyWith(std::nullopt, std::nullopt, std::nullopt, TodoGroupSortMode::updatedAt)}));
    EXPECT_TRUE(TodoCategoriesDocument::groupsEqual({}, {}));
}

TEST(TodoCategoriesDocument, RoundTripThroughJson) {
    TodoCategoriesDocument doc;
    doc.categories = {localList("a"), localList("b")};
    doc.pinnedListId = QStringLiteral("a");
    // The microseconds are there on purpose: the equality below fails if writing cuts the time to
    // milliseconds.
    doc.updatedAt = Instant::fromUtcFields(2025, 1, 2, 3, 4, 5, 678901);
    const auto back = TodoCategoriesDocument::fromJson(doc.toJson());
    EXPECT_EQ(back.pinnedListId, "a");
    EXPECT_EQ(back.updatedAt, doc.updatedAt);
    ASSERT_EQ(back.categories.size(), 2);
    // Writing adds the built-in groups, so the lists are compared by normal form and not by their
    // raw groups.
    EXPECT_EQ(back.categories[1].effectiveGroups(), doc.categories[1].effectiveGroups());
    EXPECT_EQ(back.listIdsWithGroups.size(), 2);
}
