#include "core/app_error.h"
#include "core/clock.h"
#include "domain/todo/todo_library.h"
#include "support/test_support.h"

#include <QtCore/QJsonDocument>
#include <gtest/gtest.h>

namespace {
using namespace todo_library;

// Qt gives an empty object for text it can't parse. A typo in a test's JSON would thus read as an
// empty library and not raise a parse error.
TodoLibraryDocument read(const char *json) {
    return TodoLibraryDocument::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

// The unit may be longer than one UTF-16 unit, so the result's length is the unit's length times
// the count.
QString repeated(QStringView unit, int times) {
    QString out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

// Only the id is set, as the pin cases compare nothing else.
TodoLibraryProfession profession(const char *id) { return TodoLibraryProfession{QString::fromLatin1(id), {}, {}, {}}; }
}  // namespace

TEST(TodoLibraryDocument, ReadsTrimmedTextsWithDefaultsForAbsentKeys) {
    const QString longTitle = repeated(u"x", 70);
    // 59 plain units, then an emoji (a surrogate pair) across the 60-unit cut.
    const QString pairAtCut = repeated(u"y", 59) + QStringLiteral("😀z");
    // Both titles go into one arg call, which fills %1 and %2 in a single pass. Unknown keys such
    // as "extra" and "version" are there to be ignored.
    const QByteArray json = QStringLiteral(R"({"professions": [
        {"id": " dev ", "name": " Engineer ", "iconId": " code ", "items": [
            {"title": " Ship ", "note": " Dev, Ops ", "subtaskTitles": ["  Plan  ", "", "   ", null, "%1", "%2"]},
            {},
            {"title": null, "note": null, "subtaskTitles": null}]},
        {"iconId": ""},
        {"iconId": null, "items": null},
        {"extra": [1, 2]}],
        "version": 3})")
                                .arg(longTitle, pairAtCut)
                                .toUtf8();
    const TodoLibraryDocument doc = read(json.constData());

    ASSERT_EQ(doc.professions.size(), 4);
    const TodoLibraryProfession &dev = doc.professions[0];
    EXPECT_EQ(dev.id, QStringLiteral("dev"));
    EXPECT_EQ(dev.name, QStringLiteral("Engineer"));
    EXPECT_EQ(dev.iconId, QStringLiteral("code"));
    ASSERT_EQ(dev.items.size(), 3);  // empty items are the page's to hide
    EXPECT_EQ(dev.items[0].title, QStringLiteral("Ship"));
    EXPECT_EQ(dev.items[0].note, QStringLiteral("Dev, Ops"));
    // Six entries give three titles: the empty, blank and null ones are dropped. The 70-unit title
    // is cut to 60. The other would be cut in the middle of the emoji's surrogate pair, so the
    // whole pair goes and 59 units remain.
    EXPECT_EQ(dev.items[0].subtaskTitles,
              (QStringList{QStringLiteral("Plan"), longTitle.left(60), repeated(u"y", 59)}));
    // An item with no keys and one with only null values both equal a default item.
    EXPECT_EQ(dev.items[1], TodoLibraryItem{});
    EXPECT_EQ(dev.items[2], TodoLibraryItem{});

    // A blank icon id stays blank; only an absent or null one becomes "list_alt".
    EXPECT_EQ(doc.professions[1].iconId, QString());
    for (int i : {2, 3}) {
        EXPECT_EQ(doc.professions[i].iconId, QStringLiteral("list_alt")) << i;
        EXPECT_TRUE(doc.professions[i].id.isEmpty() && doc.professions[i].name.isEmpty() &&
                    doc.professions[i].items.isEmpty())
            << i;
    }
    EXPECT_TRUE(read("{}").professions.isEmpty());
    EXPECT_TRUE(read(R"({"professions": null})").professions.isEmpty());
}

// Null is accepted for the professions key itself but not as an element of the array. Among
// subtask titles a null is skipped, while a number is an error.
TEST(TodoLibraryDocument, AWrongTypeAnywhereMakesTheDocumentUnreadable) {
    for (const char *json : {
             R"({"professions": {}})",
             R"({"professions": "dev"})",
             R"({"professions": [1]})",
             R"({"professions": [null]})",
             R"({"professions": [{"id": 5}]})",
             R"({"professions": [{"name": ["Engineer"]}]})",
             R"({"professions": [{"iconId": false}]})",
             R"({"professions": [{"items": {"title": "Ship"}}]})",
             R"({"professions": [{"items": ["Ship"]}]})",
             R"({"professions": [{"items": [{"title": 3}]}]})",
             R"({"professions": [{"items": [{"note": {}}]}]})",
             R"({"professions": [{"items": [{"subtaskTitles": "Plan"}]}]})",
             R"({"professions": [{"items": [{"subtaskTitles": ["Plan", 2]}]}]})",
         })
        EXPECT_THROW(read(json), FormatError) << json;
}

TEST(TodoLibraryTags, SplitTrimCutAndKeepFirstOccurrences) {
    // 25 units, five over the limit for a tag.
    const QString longTag = repeated(u"长", 25);
    // 19 units plus a surrogate pair make 21, so the cut at 20 would split the pair. The tag ends
    // at 19 instead.
    const QString pairAtCut = repeated(u"a", 19) + QStringLiteral("😀");
    struct Case {
        QString note;
        QStringList tags;
    };
    // ASCII and full-width separators split alike, and can be mixed in one note. Pieces are
    // trimmed and blank ones dropped, so runs of separators leave no empty tags. Duplicates are
    // looked for after the cut, which is why the 25-unit tag and its first 20 units give one tag.
    const QList<Case> cases = {
        {QStringLiteral("前端、后端, 测试;前端"),
         {QStringLiteral("前端"), QStringLiteral("后端"), QStringLiteral("测试")}},
        {QStringLiteral("a、b，c,d;e；f/g｜h|i"),
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"),
          QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h"), QStringLiteral("i")}},
        {QStringLiteral("  Dev  "), {QStringLiteral("Dev")}},
        {QStringLiteral(" ,, ;|  Dev ;; "), {QStringLiteral("Dev")}},
        {QStringLiteral("Dev ops. Release"), {QStringLiteral("Dev ops. Release")}},    // no separator among them
        {QStringLiteral("dev, Dev"), {QStringLiteral("dev"), QStringLiteral("Dev")}},  // case matters
        // Cut to 20 units; two texts that become equal after the cut count once.
        {longTag + QStringLiteral("、") + longTag.left(20), {longTag.left(20)}},
        {pairAtCut, {repeated(u"a", 19)}},
        {QString(), {}},
        {QStringLiteral("   "), {}},
    };
    for (const Case &c : cases) EXPECT_EQ(parseTodoLibraryTags(c.note), c.tags) << c.note.toStdString();
    EXPECT_EQ((TodoLibraryItem{QStringLiteral("Ship"), QStringLiteral("Dev|Ops"), {}}.tags()),
              (QStringList{QStringLiteral("Dev"), QStringLiteral("Ops")}));
}

TEST(TodoLibraryPin, MovesTheFirstMatchToTheFrontOnly) {
    // The id "c" appears twice, to show that just one of the two moves.
    const QList<TodoLibraryProfession> professions = {profession("a"), profession("b"), profession("c"),
                                                      profession("c")};
    struct Case {
        QList<TodoLibraryProfession> professions;
        QString id;
        QStringList order;
    };
    // Pinning "c" takes the one at index 2 to the front and leaves the other last. A blank or
    // unknown id, or one already in front, changes nothing. The id asked for is trimmed first.
    const QList<Case> cases = {
        {professions, QStringLiteral(" c "), {"c", "a", "b", "c"}},
        {professions, QStringLiteral("b"), {"b", "a", "c", "c"}},
        {professions, QStringLiteral("a"), {"a", "b", "c", "c"}},
        {professions, QStringLiteral("z"), {"a", "b", "c", "c"}},
        {professions, QStringLiteral("  "), {"a", "b", "c", "c"}},
        {{profession("a"), profession("a")}, QStringLiteral("a"), {"a", "a"}},
        {{profession("")}, QString(), {""}},
        {{}, QStringLiteral("a"), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(idsOf(pinTodoLibraryProfessionFirst(c.professions, c.id)), c.order) << c.id.toStdString();

    // The pinned profession keeps its whole content.
    QList<TodoLibraryProfession> rich = professions;
    // Index 2 is the first "c", and the second has no name, so the name tells which of them was
    // moved.
    rich[2].name = QStringLiteral("Third");
    EXPECT_EQ(pinTodoLibraryProfessionFirst(rich, QStringLiteral("c")).first().name, QStringLiteral("Third"));
}

TEST(TodoLibraryItem, SubtasksShareOneTimeAndCountFromZero) {
    // The clock stands still, so the expected ids can be spelled out in full.
    FakeClock clock(Instant::fromMicrosUtc(1'765'000'000'123'456));
    const TodoLibraryItem item{
        QStringLiteral("Ship"), {}, {QStringLiteral("Plan"), QStringLiteral("Build"), QStringLiteral("Test")}};
    const QList<TodoSubtask> subtasks = item.toSubtasks(clock);
    ASSERT_EQ(subtasks.size(), 3);
    for (qsizetype i = 0; i < subtasks.size(); ++i) {
        // All subtasks of an item share one time, so the index at the end is what keeps their ids
        // apart: _0, _1 and _2 here.
        EXPECT_EQ(subtasks[i].id, QStringLiteral("sub_1765000000123456_%1").arg(i));
        EXPECT_EQ(subtasks[i].title, item.subtaskTitles[i]);
        EXPECT_FALSE(subtasks[i].completed);
    }
    EXPECT_TRUE(TodoLibraryItem{}.toSubtasks(clock).isEmpty());
}
