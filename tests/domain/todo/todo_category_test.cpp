/*
 * Checks lists and their groups: reading from JSON, the normal form of the groups, the queries on
 * them, ids and copying. Groups stay in memory as they were read, and the built-in default and
 * completed groups are filled in by ensureDefaults, which writing a list also applies. Many
 * expectations therefore compare normal forms, through shape or effectiveGroups. Reading forgives
 * absent, null and blank values in many fields, but a wrong type mostly throws FormatError; the
 * lenient list reader skips such elements instead.
 */
#include "domain/todo/todo_category.h"
#include "core/clock.h"
#include "core/json/json_reader.h"
#include "core/app_error.h"

#include <gtest/gtest.h>

namespace {

// Needs well-formed JSON with an object at the root, as the parse result isn't checked. Errors
// from fromJson reach the caller, so the rejection tests can expect them.
TodoCategory readList(const char *json) {
    const auto doc = JsonDocument::parse(QByteArray(json));
    return TodoCategory::fromJson(doc->root().toObject());
}

TodoListGroup readGroup(const char *json) {
    const auto doc = JsonDocument::parse(QByteArray(json));
    return TodoListGroup::fromJson(doc->root().toObject());
}

// Without a name the id doubles as one, which is enough for the cases that compare ids and orders
// only.
TodoListGroup group(const char *id, std::int64_t order, const char *name = nullptr) {
    return TodoListGroup{QString::fromUtf8(id), name ? QString::fromUtf8(name) : QString::fromUtf8(id), order, false,
                         TodoGroupSortMode::importance};
}

// "id:order" pairs of a normal form, the quickest thing to compare.
QStringList shape(const QList<TodoListGroup> &groups) {
    QStringList out;
    for (const auto &g : groups) out << g.id + u':' + QString::number(g.sortOrder);
    return out;
}

}  // namespace

// The normal form holds both built-in groups, is sorted by order with completed last whatever its
// own order, and is renumbered from 0 without gaps.
TEST(TodoListGroup, EnsureDefaultsNormalForm) {
    struct Case {
        const char *what;
        QList<TodoListGroup> in;
        QStringList expected;
    };
    // For A:5 and B:2 the default joins with order 0, sorting gives 0, 2, 5, these become 0, 1, 2,
    // and completed follows as 3. In the last case the orders are the two ends of the 64-bit
    // range, so a sort that subtracted them would overflow; they have to be compared.
    const QList<Case> cases = {
        {"empty gets both built-ins", {}, {"group_default:0", "group_completed:1"}},
        {"custom orders sort around the added default",
         {group("A", 5), group("B", 2)},
         {"group_default:0", "B:1", "A:2", "group_completed:3"}},
        {"a negative order stands before the default",
         {group("C", -1)},
         {"C:0", "group_default:1", "group_completed:2"}},
        {"completed listed first with order 0 still goes last",
         {group("group_completed", 0), group("A", 3)},
         {"group_default:0", "A:1", "group_completed:2"}},
        {"equal orders keep their index order",
         {group("B", 0), group("group_default", 0)},
         {"B:0", "group_default:1", "group_completed:2"}},
        {"huge orders are renumbered",
         {group("A", INT64_MAX), group("B", INT64_MIN)},
         {"B:0", "group_default:1", "A:2", "group_completed:3"}},
    };
    for (const auto &c : cases) EXPECT_EQ(shape(TodoListGroup::ensureDefaults(c.in)), c.expected) << c.what;
}

TEST(TodoListGroup, EnsureDefaultsRepeatedIdLastWinsAtFirstPlace) {
    // All three have order 1, so position decides. The second "A" replaces the content of the
    // first but keeps its place; if it moved to its own position, B would come before it.
    const auto out = TodoListGroup::ensureDefaults({group("A", 1, "first"), group("B", 1), group("A", 1, "second")});
    EXPECT_EQ(shape(out), (QStringList{"group_default:0", "A:1", "B:2", "group_completed:3"}));
    EXPECT_EQ(out[1].name, "second");
    // An added built-in group brings its own name along.
    EXPECT_EQ(out[3].name, QStringLiteral("已完成"));
}

TEST(TodoListGroup, ReadsLenientValues) {
    // A blank id becomes the default group's id.
    const auto blank = readGroup(R"({"id":"  ","name":""})");
    EXPECT_EQ(blank.id, "group_default");
    EXPECT_EQ(blank.name, QStringLiteral("默认分组"));
    EXPECT_EQ(blank.sortOrder, 0);
    // The fallback name is picked by the trimmed id: the completed group gets its own, and a
    // custom group with a blank name gets the default group's, as the next line shows.
    EXPECT_EQ(readGroup(R"({"id":" group_completed "})").name, QStringLiteral("已完成"));
    EXPECT_EQ(readGroup(R"({"id":"group_1","name":"  "})").name, QStringLiteral("默认分组"));

    const auto full =
        readGroup(R"({"id":" g ","name":" Work ","sortOrder":4,"collapsed":true,"sortMode":"updatedAt"})");
    EXPECT_EQ(full, (TodoListGroup{"g", "Work", 4, true, TodoGroupSortMode::updatedAt}));
    // Only a JSON true collapses a group; the text "true" reads as false and doesn't throw.
    EXPECT_FALSE(readGroup(R"({"collapsed":"true","sortMode":"UpdatedAt"})").collapsed);
    EXPECT_EQ(readGroup(R"({"sortMode":"weird"})").sortMode, TodoGroupSortMode::importance);
    // Null is treated like an absent key here, whereas the wrong types in the next test are
    // refused.
    EXPECT_EQ(readGroup(R"({"id":null,"name":null,"sortOrder":null,"sortMode":null})").id, "group_default");
}

// An order must be a whole number that fits 64 bits: a numeric text, a fraction and a 30-digit
// number all throw, with no rounding or clamping.
TEST(TodoListGroup, RejectsWrongTypes) {
    for (const char *json : {R"({"id":3})", R"({"name":[]})", R"({"sortMode":1})", R"({"sortOrder":"2"})",
                             R"({"sortOrder":1.5})", R"({"sortOrder":123456789012345678901234567890})"})
        EXPECT_THROW(readGroup(json), FormatError) << json;
}

TEST(TodoListGroup, NormalizeNameCountsUtf16AfterTrimming) {
    EXPECT_EQ(TodoListGroup::normalizeName(QStringLiteral("   ")), std::nullopt);
    // 42 units go in, but the spaces are trimmed before counting, which leaves exactly the 40
    // allowed.
    EXPECT_EQ(TodoListGroup::normalizeName(u' ' + QString(40, u'x') + u' '), QString(40, u'x'));
    EXPECT_EQ(TodoListGroup::normalizeName(QString(41, u'x')), std::nullopt);
    // 20 characters outside the BMP are 40 units.
    QString emoji;
    for (int i = 0; i < 20; ++i) emoji += QString::fromUtf8("😀");
    EXPECT_EQ(TodoListGroup::normalizeName(emoji), emoji);
    // One unit more makes 41. A name that is too long is refused as a whole and not cut to fit.
    EXPECT_EQ(TodoListGroup::normalizeName(emoji + u'x'), std::nullopt);
}

TEST(TodoListGroup, GroupQueries) {
    // Gives group_default 0, A 1 and group_completed 2, which the checks below build on.
    const auto groups = TodoListGroup::ensureDefaults({group("A", 1)});
    struct Case {
        std::optional<QString> in;
        QString expected;
    };
    // The completed group exists in the list but can't be the active one, so asking for it falls
    // back to the default, just like a blank, missing or unknown id. Ids are trimmed before the
    // lookup.
    const QList<Case> cases = {
        {QStringLiteral(" A "), "A"},
        {QStringLiteral("group_completed"), "group_default"},
        {QStringLiteral(""), "group_default"},
        {std::nullopt, "group_default"},
        {QStringLiteral("gone"), "group_default"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TodoListGroupListX::resolveActiveGroupId(groups, c.in), c.expected)
            << c.in.value_or("none").toStdString();
    // The default id comes back even when the list lacks that group.
    EXPECT_EQ(TodoListGroupListX::resolveActiveGroupId({}, QStringLiteral("x")), "group_default");

    // The active groups are the normal form without the completed one.
    EXPECT_EQ(shape(TodoListGroupListX::activeGroups(groups)), (QStringList{"group_default:0", "A:1"}));
    // With no groups to search, the built-in completed group is returned, so callers get a group
    // in either case. groupById, by contrast, comes back empty for an unknown id.
    EXPECT_EQ(TodoListGroupListX::completedGroup({}).id, "group_completed");
    EXPECT_EQ(TodoListGroupListX::completedGroup(groups).sortOrder, 2);
    EXPECT_FALSE(TodoListGroupListX::groupById(groups, "missing"));
    EXPECT_TRUE(groups[0].isSystem());
    EXPECT_TRUE(groups[1].isCustom());
}

TEST(TodoCategory, ReadsLegacyListWithoutId) {
    const auto list = readList(R"({"name":"  Home  "})");
    // The id is built from the trimmed name, while the name itself keeps its spaces.
    EXPECT_EQ(list.id, "legacy_Home");
    EXPECT_EQ(list.name, "  Home  ");
    EXPECT_EQ(list.note, "");
    EXPECT_EQ(list.iconId, "list_alt");
    EXPECT_FALSE(list.backgroundColorId);
    EXPECT_FALSE(list.passwordHash);
    EXPECT_FALSE(list.isCollapsed);
    EXPECT_TRUE(list.groups.isEmpty());

    // In memory the groups are empty, yet both built-in ones are written, since writing uses the
    // normal form. Optional values that aren't set leave their keys out.
    const QJsonObject json = list.toJson();
    const QJsonArray groups = json["groups"].toArray();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].toObject()["id"], "group_default");
    EXPECT_EQ(groups[0].toObject()["sortOrder"], 0);
    EXPECT_EQ(groups[1].toObject()["id"], "group_completed");
    EXPECT_EQ(groups[1].toObject()["sortOrder"], 1);
    EXPECT_FALSE(json.contains("backgroundColorId"));
    EXPECT_FALSE(json.contains("passwordHash"));
}

TEST(TodoCategory, IconKeys) {
    struct Case {
        const char *json;
        const char *icon;
    };
    // "iconId" counts only when "icon" is absent: a null "icon" still hides it and gives the
    // fallback. Icon ids must be known ones and match in case, so "BEACH" falls back too.
    const Case cases[] = {
        {R"({"name":"a","icon":"beach","iconId":"pets"})", "beach"},
        {R"({"name":"a","iconId":"pets"})", "pets"},
        {R"({"name":"a","icon":"unknown"})", "list_alt"},
        {R"({"name":"a","icon":"BEACH"})", "list_alt"},
        {R"({"name":"a","icon":null,"iconId":"pets"})", "list_alt"},
        {R"({"name":"a"})", "list_alt"},
    };
    for (const auto &c : cases) EXPECT_EQ(readList(c.json).iconId, c.icon) << c.json;
}

// Groups that aren't an array read as none, and an element that isn't an object is skipped.
TEST(TodoCategory, ReadsValuesLeniently) {
    EXPECT_FALSE(readList(R"({"name":"a","collapsed":"true"})").isCollapsed);
    EXPECT_TRUE(readList(R"({"name":"a","collapsed":true})").isCollapsed);
    EXPECT_TRUE(readList(R"({"name":"a","groups":{"id":"x"}})").groups.isEmpty());
    EXPECT_TRUE(readList(R"({"name":"a","groups":"x"})").groups.isEmpty());
    EXPECT_EQ(readList(R"({"name":"a","groups":[{"id":"g","name":"G"},3]})").groups.size(), 1);
    // An empty id is kept as it is; only an absent or null one is replaced by an id made from the
    // name.
    EXPECT_EQ(readList(R"({"name":"a","id":""})").id, "");
    EXPECT_EQ(readList(R"({"name":"a","id":null})").id, "legacy_a");
}

TEST(TodoCategory, EmptyPasscodeIsNotPrivateButIsWritten) {
    const auto list = readList(R"({"id":"x","name":"a","passwordHash":""})");
    EXPECT_FALSE(list.isPrivate());
    // The empty hash is written and not left out, so a reader can still tell it from a list that
    // says nothing about a hash.
    EXPECT_EQ(list.toJson()["passwordHash"], "");
    EXPECT_TRUE(readList(R"({"id":"x","name":"a","passwordHash":"abc"})").isPrivate());
}

TEST(TodoCategory, RejectsWrongTypes) {
    // "iconId" is type-checked even when "icon" already supplies the value. Likewise a group
    // object with a wrong type inside fails the whole list, although a group element that is no
    // object is merely skipped.
    for (const char *json : {R"({})", R"({"name":null})", R"({"name":3})", R"({"name":"a","id":1})",
                             R"({"name":"a","note":false})", R"({"name":"a","icon":{}})",
                             R"({"name":"a","icon":"pets","iconId":7})", R"({"name":"a","backgroundColorId":1})",
                             R"({"name":"a","passwordHash":[]})", R"({"name":"a","groups":[{"id":5}]})"})
        EXPECT_THROW(readList(json), FormatError) << json;
}

TEST(TodoCategory, RoundTripKeepsKeyOrderAndValues) {
    TodoCategory list{"id1",
                      "Name",
                      "note",
                      "pets",
                      QStringLiteral("sage"),
                      QStringLiteral("hash"),
                      true,
                      {TodoListGroup{"group_7", "Mine", 3, true, TodoGroupSortMode::updatedAt}}};
    // Comparing bytes pins the key order as well as the values. The custom group goes in with
    // order 3 and is written with 1, between the two built-in groups.
    EXPECT_EQ(
        list.toJsonBytes(),
        QByteArray(
            R"({"id":"id1","name":"Name","note":"note","icon":"pets","backgroundColorId":"sage","passwordHash":"hash",)"
            R"("collapsed":true,"groups":[{"id":"group_default","name":"默认分组","sortOrder":0,"collapsed":false,"sortMode":"importance"},)"
            R"({"id":"group_7","name":"Mine","sortOrder":1,"collapsed":true,"sortMode":"updatedAt"},)"
            R"({"id":"group_completed","name":"已完成","sortOrder":2,"collapsed":false,"sortMode":"importance"}]})"));
    const auto back = TodoCategory::fromJson(list.toJson());
    EXPECT_EQ(back.effectiveGroups(), list.effectiveGroups());
    // The list read back holds three groups instead of one. Putting the original groups back lets
    // all the other fields be compared in one go.
    EXPECT_EQ(back.copyWith({.groups = list.groups}), list);
}

TEST(TodoCategory, CopyWithClearFlagBeatsAGivenHash) {
    const TodoCategory list{"id", "n", "", "list_alt", std::nullopt, QStringLiteral("old"), false, {}};
    // An unset hash in copyWith means "keep the old one", so removing it takes a flag of its own,
    // and that flag wins over a hash given in the same call.
    EXPECT_EQ(list.copyWith({.passwordHash = QStringLiteral("new"), .clearPasswordHash = true}).passwordHash,
              std::nullopt);
    EXPECT_EQ(list.copyWith({.passwordHash = QStringLiteral("new")}).passwordHash, "new");
    EXPECT_EQ(list.copyWith({.name = QStringLiteral("m")}).passwordHash, "old");
}

TEST(TodoCategory, Identifiers) {
    FakeClock clock(Instant::fromMicrosUtc(1700000000123456));
    // The id is the clock's microseconds since the epoch in decimal; a group id has the same
    // digits after "group_".
    EXPECT_EQ(TodoCategory::generateId(clock), "1700000000123456");
    EXPECT_EQ(TodoListGroup::generateId(clock), "group_1700000000123456");
    EXPECT_EQ(TodoCategory::legacyIdForName(QStringLiteral(" Work ")), "legacy_Work");
    EXPECT_TRUE(TodoCategory::isPendingId(QStringLiteral("pending_todo_cat:Reading")));
    // The prefix match is case-sensitive.
    EXPECT_FALSE(TodoCategory::isPendingId(QStringLiteral("Pending_todo_cat:Reading")));
}

TEST(TodoCategory, LenientListReadingSkipsBadElements) {
    // Of five elements two survive: the number, the object without a name and the one with a
    // numeric note are dropped, while their neighbours are kept in order.
    const auto doc = JsonDocument::parse(R"([{"name":"a"},3,{"id":"x"},{"name":"b","note":1},{"name":"c"}])");
    const auto lists = readTodoCategoryListLenient(doc->root().toArray());
    ASSERT_EQ(lists.size(), 2);
    EXPECT_EQ(lists[0].name, "a");
    EXPECT_EQ(lists[1].name, "c");
    const auto again = JsonDocument::parse(encodeTodoCategoryList(lists));
    EXPECT_EQ(readTodoCategoryListLenient(again->root().toArray()).size(), 2);
}
