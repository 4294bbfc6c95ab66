#include "core/json/json_reader.h"
#include "core/app_error.h"
#include "domain/todo/todo.h"
#include "support/scoped_time_zone.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <gtest/gtest.h>

#include <algorithm>

namespace {
// A local time on 1 June 2025. Such times are stored without a zone suffix, so the expected texts
// hold in whatever zone the test runs.
Instant at(int hour, int minute = 0, int micro = 0) {
    return Instant::fromLocalFields(2025, 6, 1, hour, minute, 0, micro);
}

// A record with nearly every field set, so that a field lost in writing, reading or copying shows
// up in a comparison. archivedAt and deletedAt stay unset, and the key order test relies on both
// being written as null.
Todo fullTodo() {
    Todo t;
    t.id = QStringLiteral("1748736000000001");
    t.title = QStringLiteral("写周报 \"draft\"");
    t.note = QStringLiteral("line1\nline2");
    t.estimatedPomodoros = 3;
    t.status = TodoStatus::inProgress;
    t.categoryId = QStringLiteral("cat_a");
    t.categoryIds = {QStringLiteral("cat_a"), QStringLiteral("cat_b")};
    t.priority = TodoPriority::high;
    t.isTobbinTask = true;
    t.sortOrder = 42;
    t.createdAt = at(8, 0, 123456);
    t.updatedAt = at(9, 30, 250);
    // UTC, while most other times here are local: the round trip has to keep that difference, and
    // the stored text ends in Z.
    t.firstCompletedAt = Instant::fromUtcFields(2025, 6, 1, 2);
    t.backgroundColorId = QStringLiteral("rose_3");
    t.plannedDate = at(0);
    t.reminderAt = at(10);
    t.showNewBadge = false;
    t.groupId = QStringLiteral("group_x");
    TodoTobbinFields &tobbin = t.editTobbinFields();
    tobbin.tobbinExecutionStatus = QStringLiteral("running");
    tobbin.tobbinExecutionSummary = QStringLiteral("half way");
    tobbin.tobbinExecutionStartedAt = Instant::fromUtcFields(2025, 6, 1, 1, 2, 3, 4);
    tobbin.tobbinExecutionRuns = {TobbinExecutionRun{
        QStringLiteral("c1"), QStringLiteral("s1"), QStringLiteral("completed"), QStringLiteral("ok"),
        Instant::fromUtcFields(2025, 6, 1, 1), QStringLiteral("logs/a.log"), QStringLiteral("codex")}};
    tobbin.tobbinTargetWorkerId = QStringLiteral("worker_1");
    tobbin.tobbinQueuedAt = at(9);
    tobbin.tobbinQueueOrder = 2;
    tobbin.tobbinPaused = true;
    tobbin.tobbinInterruptResult = QStringLiteral("requested");
    tobbin.tobbinResumeAvailable = true;
    tobbin.tobbinSteerNote = QStringLiteral("focus on tests");
    t.subtasks = {TodoSubtask{QStringLiteral("s1"), QStringLiteral("one"), true},
                  TodoSubtask{QStringLiteral("s2"), QStringLiteral("two"), false}};
    return t;
}

// Enough for fromJson to succeed. Tests add or replace single keys, so a changed result can be put
// down to that key.
QJsonObject minimalJson() {
    return QJsonObject{{"id", "1"},
                       {"title", "t"},
                       {"estimatedPomodoros", 1},
                       {"status", "pending"},
                       {"priority", "medium"},
                       {"isTobbinTask", false},
                       {"sortOrder", 0},
                       {"createdAt", "2025-06-01T08:00:00.000"},
                       {"updatedAt", "2025-06-01T08:00:00.000"}};
}
}  // namespace

TEST(Todo, StoredFormRoundTripsEveryField) {
    const Todo t = fullTodo();
    const auto doc = JsonDocument::parse(t.toJsonBytes());
    EXPECT_EQ(Todo::fromJson(doc->root().toObject()), t);
    EXPECT_EQ(Todo::fromJson(t.toJson()), t);

    Todo single = t;
    // With no ids listed, the main category is the only membership, and it comes back as a list of
    // one.
    single.categoryIds.clear();
    EXPECT_EQ(Todo::fromJson(single.toJson()).categoryIds, QStringList{"cat_a"});  // membership comes back
}

TEST(Todo, StoredFormKeyOrderAndNulls) {
    Todo t = fullTodo();
    t.groupId.reset();
    const QByteArray bytes = t.toJsonBytes();
    // The start, middle and end of the text are compared as written, so moving a key in these
    // stretches fails the test even though the JSON would mean the same.
    EXPECT_TRUE(bytes.startsWith(R"({"id":"1748736000000001","title":"写周报 \"draft\"","note":"line1\nline2",)"));
    // Microseconds take six digits, so 250 becomes .000250. A time without a microsecond part
    // takes three, as in the .000Z of the next check.
    EXPECT_TRUE(bytes.contains(R"("createdAt":"2025-06-01T08:00:00.123456","updatedAt":"2025-06-01T09:30:00.000250")"));
    EXPECT_TRUE(bytes.contains(R"("firstCompletedAt":"2025-06-01T02:00:00.000Z","archivedAt":null,"deletedAt":null,)"));
    // An unset groupId is left out entirely, while archivedAt and deletedAt are written as null.
    EXPECT_TRUE(bytes.endsWith(R"("showNewBadge":false})"));  // no groupId key at all
    t.groupId = QStringLiteral("g");
    EXPECT_TRUE(t.toJsonBytes().endsWith(R"("showNewBadge":false,"groupId":"g"})"));
}

// An empty note or colour is a value, not "none": written as "" and read back as "", while an unset
// one is written as null and read back unset.
TEST(Todo, EmptyTextsAndUnsetTimesKeepTheirStoredForm) {
    for (const bool empty : {false, true}) {
        Todo t = fullTodo();
        t.firstCompletedAt.reset();
        if (empty) {
            // One field gets a null QString and the other an empty one. Both are set values and
            // must be stored alike, as an empty text.
            t.note = QString();
            t.backgroundColorId = QStringLiteral("");
        } else {
            t.note.reset();
            t.backgroundColorId.reset();
        }
        const QByteArray bytes = t.toJsonBytes();
        EXPECT_EQ(bytes.contains(R"("note":"")"), empty) << bytes.constData();
        EXPECT_EQ(bytes.contains(R"("backgroundColorId":"")"), empty) << bytes.constData();
        EXPECT_TRUE(bytes.contains(R"("firstCompletedAt":null)")) << bytes.constData();
        const Todo back = Todo::fromJson(JsonDocument::parse(bytes)->root().toObject());
        EXPECT_EQ(back.note.has_value(), empty);
        EXPECT_EQ(back.backgroundColorId.has_value(), empty);
        EXPECT_EQ(back, t);
        // Writing what was read gives the same bytes, so loading and saving does not alter a
        // stored record.
        EXPECT_EQ(back.toJsonBytes(), bytes);
    }
}

TEST(Todo, ReadDefaultsAndLegacyKeys) {
    QJsonObject o = minimalJson();
    Todo t = Todo::fromJson(o);
    EXPECT_EQ(t.categoryId, "todo_cat_work");
    // A record without this key counts as new. fullTodo turns the badge off, so its round trip
    // would not show this default.
    EXPECT_TRUE(t.showNewBadge);
    EXPECT_FALSE(t.tobbinPaused());
    EXPECT_EQ(t.tobbinQueueOrder(), 0);
    EXPECT_FALSE(t.groupId.has_value());

    // The older key is used only while categoryId is absent or null. Once categoryId holds a text,
    // that text wins, even with spaces around it.
    o["category"] = "legacy_list";
    EXPECT_EQ(Todo::fromJson(o).categoryId, "legacy_list");
    o["categoryId"] = QJsonValue::Null;
    EXPECT_EQ(Todo::fromJson(o).categoryId, "legacy_list");
    o["categoryId"] = " spaced ";
    EXPECT_EQ(Todo::fromJson(o).categoryId, " spaced ");  // taken unchanged

    // Unlike categoryId, a groupId is trimmed on reading, and a blank one means no group.
    o["groupId"] = "   ";
    EXPECT_FALSE(Todo::fromJson(o).groupId.has_value());
    o["groupId"] = "  g1 ";
    EXPECT_EQ(Todo::fromJson(o).groupId, "g1");

    o["categoryId"] = "a";
    // The blank entry and the number are skipped and " b " is trimmed, which leaves a, b, a.
    // Reading keeps the repeat; only membershipCategoryIds removes it.
    o["categoryIds"] = QJsonArray{"a", " ", 3, " b ", "a"};
    t = Todo::fromJson(o);
    EXPECT_EQ(t.categoryIds, (QStringList{"a", "b", "a"}));
    EXPECT_EQ(t.membershipCategoryIds(), (QStringList{"a", "b"}));
    // A value that is no list at all reads as empty here and for subtasks. A bad entry inside a
    // subtask array is an error instead, as the next test shows.
    o["categoryIds"] = "not a list";
    EXPECT_TRUE(Todo::fromJson(o).categoryIds.isEmpty());
    o["subtasks"] = "nope";
    EXPECT_TRUE(Todo::fromJson(o).subtasks.isEmpty());
}

TEST(Todo, ReadFailsOnBadValues) {
    struct Case {
        const char *key;
        QJsonValue value;
    };
    // Values are not converted: "1" is no number, "false" no bool, 1.5 no whole count, and
    // "Pending" fails because case matters. Optional keys such as note and deletedAt may be
    // missing, but a value of the wrong type still fails.
    const Case cases[] = {
        {"id", QJsonValue::Null},
        {"title", 5},
        {"estimatedPomodoros", 1.5},
        {"status", "done"},
        {"status", "Pending"},
        {"priority", "urgent!"},
        {"isTobbinTask", "false"},
        {"sortOrder", "1"},
        {"createdAt", "yesterday"},
        {"updatedAt", QJsonValue::Null},
        {"deletedAt", 12},
        {"note", 3},
        {"tobbinPaused", 1},
        {"subtasks", QJsonArray{QJsonValue::Null}},
        {"tobbinExecutionRuns", QJsonArray{QJsonObject{{"conversationId", "c"}}}},
        {"categoryId", 7},
    };
    for (const auto &c : cases) {
        QJsonObject o = minimalJson();
        o[QLatin1String(c.key)] = c.value;
        EXPECT_THROW(Todo::fromJson(o), FormatError) << c.key;
    }
    // A missing required key must be named in the message, so whoever reads the error can find the
    // bad field.
    QJsonObject missing = minimalJson();
    missing.remove("sortOrder");
    try {
        Todo::fromJson(missing);
        FAIL();
    } catch (const FormatError &e) {
        EXPECT_TRUE(e.message().contains("sortOrder"));
    }
}

TEST(Todo, NormalisesListIds) {
    // A blank main id is replaced by the default list.
    EXPECT_EQ(Todo::normalizeCategoryIds(" ", {}), QStringList{"todo_cat_work"});
    // The main id comes first, then the others, trimmed and without repeats: "y" is added, "x" is
    // already there, and " y " equals "y" once trimmed.
    EXPECT_EQ(Todo::normalizeCategoryIds("x", {"y", "x", " y "}), (QStringList{"x", "y"}));
    Todo t = fullTodo();
    t.categoryId = QStringLiteral("x");
    t.categoryIds = {};
    EXPECT_FALSE(t.belongsToCategory(""));
    EXPECT_FALSE(t.belongsToCategory("  "));
    // The id asked for is trimmed before it is compared.
    EXPECT_TRUE(t.belongsToCategory(" x "));
    // A blank main id counts as the default list when membership is asked, which agrees with
    // normalizeCategoryIds.
    t.categoryId = QStringLiteral(" ");
    EXPECT_TRUE(t.belongsToCategory("todo_cat_work"));
    EXPECT_EQ(t.categoryId, " ");  // the record itself is not rewritten
}

TEST(Todo, CopyWithClearFlags) {
    const Todo t = fullTodo();
    // Clearing wins over a note given in the same change.
    const Todo c = t.copyWith({.note = QStringLiteral("new"), .clearNote = true});
    EXPECT_FALSE(c.note.has_value());
    EXPECT_EQ(c.id, t.id);
    EXPECT_EQ(c.createdAt, t.createdAt);

    const Todo cleared = t.copyWith({.clearTobbinInterrupt = true});
    EXPECT_FALSE(cleared.tobbinPaused());
    EXPECT_FALSE(cleared.tobbinResumeAvailable());
    EXPECT_FALSE(cleared.tobbinInterruptResult().has_value());
    // The reverse of the note rule: a pause value given together with clearTobbinInterrupt is
    // kept. A caller that mixes a value with a clear flag has to know which rule applies to that
    // field.
    const Todo kept = t.copyWith({.tobbinPaused = true, .clearTobbinInterrupt = true});
    EXPECT_TRUE(kept.tobbinPaused());

    const Todo untargeted = t.copyWith({.clearTobbinTarget = true, .clearTobbinSteer = true});
    EXPECT_FALSE(untargeted.tobbinTargetWorkerId().has_value());
    EXPECT_FALSE(untargeted.tobbinSteerNote().has_value());
    // Clearing the target worker leaves the queue time alone.
    EXPECT_EQ(untargeted.tobbinQueuedAt(), t.tobbinQueuedAt());

    // An empty change gives an equal copy. In particular copyWith does not move updatedAt by
    // itself; the caller passes the new time, as in the next check.
    EXPECT_EQ(t.copyWith({}), t);
    EXPECT_EQ(t.copyWith({.updatedAt = at(11)}).updatedAt, at(11));
}

TEST(Todo, SupervisorFieldsLiveInABlockOnlyWhileOneIsSet) {
    const auto doc = JsonDocument::fromQt(minimalJson());
    const Todo plain = Todo::fromJson(doc->root().toObject());
    EXPECT_FALSE(plain.hasTobbinFields());
    // Reading back its own written form must not create a block either.
    EXPECT_FALSE(Todo::fromJson(plain.toJson()).hasTobbinFields());
    // Changes that set nothing of the supervisor's, or only clear it, give no block.
    EXPECT_FALSE(plain.copyWith({.title = QStringLiteral("x"), .clearTobbinTarget = true, .clearTobbinSteer = true})
                     .hasTobbinFields());

    const Todo full = fullTodo();
    ASSERT_TRUE(full.hasTobbinFields());
    EXPECT_TRUE(Todo::fromJson(full.toJson()).hasTobbinFields());

    // A copy shares the block until one of them writes; the other keeps its values.
    Todo copy = full;
    copy.editTobbinFields().tobbinSteerNote = QStringLiteral("changed");
    EXPECT_EQ(full.tobbinSteerNote(), QStringLiteral("focus on tests"));
    EXPECT_NE(copy, full);

    // A block whose fields are all unset again equals no block, and a change that unsets the last
    // field drops it.
    Todo emptied = plain;
    // The call alone creates the block, even though nothing is written through the reference.
    // hasTobbinFields therefore tells whether a block is there, not whether a field in it is set.
    emptied.editTobbinFields();
    EXPECT_TRUE(emptied.hasTobbinFields());
    // Compared both ways round, since only one side has a block and either one may be the left
    // operand.
    EXPECT_EQ(emptied, plain);
    EXPECT_EQ(plain, emptied);
    const Todo queued = plain.copyWith({.tobbinPaused = true, .tobbinInterruptResult = QStringLiteral("requested")});
    ASSERT_TRUE(queued.hasTobbinFields());
    EXPECT_NE(queued, plain);
    // The pause flag and the interrupt result were the only fields set, and this one flag clears
    // both, so nothing is left to hold.
    const Todo unqueued = queued.copyWith({.clearTobbinInterrupt = true});
    EXPECT_FALSE(unqueued.hasTobbinFields());
    EXPECT_EQ(unqueued, plain);
}

TEST(Todo, NewBadgeWindowIsSixtySecondsInclusive) {
    Todo t = fullTodo();
    t.updatedAt = at(9);
    EXPECT_TRUE(t.isWithinNewBadgeWindow(at(9).addSeconds(60)));
    // The limit is exact to the microsecond: 60 seconds is inside, 60.000001 is not.
    EXPECT_FALSE(t.isWithinNewBadgeWindow(at(9).addSeconds(60).addMicros(1)));
    EXPECT_TRUE(t.isWithinNewBadgeWindow(at(9).addSeconds(-59)));  // a future updatedAt counts too
}

TEST(Todo, SameCalendarDayComparesFieldsAsHeld) {
    EXPECT_TRUE(Todo::sameCalendarDay(at(0), at(23, 59)));
    // The last check depends on the local zone. At UTC+8, 20:00 UTC falls on the next local day;
    // at an offset below four hours it would still be 1 June.
    const Instant utcLate = Instant::fromUtcFields(2025, 6, 1, 20);
    EXPECT_TRUE(Todo::sameCalendarDay(utcLate, Instant::fromUtcFields(2025, 6, 1, 1)));
    EXPECT_FALSE(Todo::sameCalendarDay(utcLate.toLocal(), at(12)));  // 04:00 on June 2nd locally
}

// The day's bounds are found once; every answer must match the calendar breakdown, also on days a
// transition moves the clock (Havana skips its midnight in March) and for a UTC-flagged day.
TEST(Todo, LocalDayTestAgreesWithTheCalendar) {
    struct Case {
        const char *zone;
        int year, month, day;
        bool utcDay;
    };
    // In Berlin 30 March 2025 has 23 hours and 26 October 25, and 29 March is the ordinary day
    // before a change. Havana's clocks go back on 2 November. Kiritimati is 14 hours ahead of UTC,
    // so its local date and the UTC date differ for most of the day.
    const Case cases[] = {
        {"Asia/Shanghai", 2026, 3, 7, false},   {"Asia/Shanghai", 2026, 3, 7, true},
        {"Europe/Berlin", 2025, 3, 30, false},  {"Europe/Berlin", 2025, 10, 26, false},
        {"Europe/Berlin", 2025, 3, 29, false},  {"America/Havana", 2025, 3, 9, false},
        {"America/Havana", 2025, 11, 2, false}, {"Pacific/Kiritimati", 2025, 1, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.year << "-" << c.month << "-" << c.day
                                        << (c.utcDay ? " UTC" : ""));
        // Must come before the day is built, because the local fields, toLocal and LocalDayTest
        // all depend on the zone in force.
        ScopedTimeZone zone(c.zone);
        // Noon exists on each of these days, also on the one that has no midnight.
        const Instant day = c.utcDay ? Instant::fromUtcFields(c.year, c.month, c.day, 12)
                                     : Instant::fromLocalFields(c.year, c.month, c.day, 12);
        const Todo::LocalDayTest test(day);
        int inside = 0;
        // Every quarter hour over three days, and a microsecond either side of each.
        for (std::int64_t step = -3 * 96; step <= 3 * 96; ++step)
            for (const std::int64_t nudge : {-1, 0, 1}) {
                // 900'000'000 microseconds are a quarter hour and 96 of those make 24 hours, so
                // step 96 with nudge 0 is 24 elapsed hours after noon. The walk covers three such
                // spans on either side of the day.
                const Instant t = day.addMicros(step * 900'000'000 + nudge);
                // The slow calendar comparison is the reference. For a UTC-flagged day it sets the
                // local date of t against the UTC date of day, and LocalDayTest has to follow the
                // same rule.
                const bool expected = Todo::sameCalendarDay(t.toLocal(), day);
                ASSERT_EQ(test.contains(t), expected) << t.toLocal().toIsoString().toStdString();
                // The same moment flagged as UTC must get the same answer.
                ASSERT_EQ(test.contains(t.toUtc()), expected);
                inside += expected;
            }
        // Without this, a walk that never met the day would pass with false on both sides
        // throughout.
        EXPECT_GT(inside, 0);
    }
    ScopedTimeZone shanghai("Asia/Shanghai");
    // Built from 09:00, but the test covers the whole local day. At UTC+8 that runs from 16:00 UTC
    // on 6 March up to, but not including, 16:00 UTC on 7 March.
    const Todo::LocalDayTest march7(Instant::fromLocalFields(2026, 3, 7, 9));
    EXPECT_TRUE(march7.contains(Instant::fromUtcFields(2026, 3, 6, 16, 0)));  // 00:00 on 7 March there
    EXPECT_FALSE(march7.contains(Instant::fromUtcFields(2026, 3, 6, 16, 0).addMicros(-1)));
    EXPECT_TRUE(march7.contains(Instant::fromUtcFields(2026, 3, 7, 16, 0).addMicros(-1)));
    EXPECT_FALSE(march7.contains(Instant::fromUtcFields(2026, 3, 7, 16, 0)));
}

TEST(Todo, SubtaskCounts) {
    const Todo t = fullTodo();
    EXPECT_TRUE(t.hasSubtasks());
    EXPECT_EQ(t.subtaskCount(), 2);
    EXPECT_EQ(t.completedSubtaskCount(), 1);
}

// Subtasks are held packed, one byte a character where a text fits Latin-1, an id keeping only what
// follows the part it shares with the first: every mix of widths, lengths, shared parts and flags
// reads back as written, writes the stored form the plain list wrote, and compares by value.
TEST(Todo, SubtasksReadBackAsWrittenWhateverTheirTexts) {
    // Reads up to the terminating zero, so texts with a zero character inside are not covered by
    // these cases.
    const auto s = [](const char16_t *text) { return QString::fromUtf16(text); };
    const QString longText(70000, u'a');
    // ÿ is the last Latin-1 character and Ā the first one past it, so that case sits on both sides
    // of the width limit. The emoji take two UTF-16 units each. The entry at index 2 also serves
    // as the base of the comparisons at the end, so new cases must not be put in front of it.
    const QList<QList<TodoSubtask>> cases = {
        {},
        {{s(u"a"), s(u"b"), true}},
        {{s(u"1748736000000001_0"), s(u"收集资料"), false}, {s(u"odd"), s(u"请同事审阅"), true}},
        {{s(u"x"), s(u""), false}, {QString(), s(u"Send it out"), true}, {s(u"ÿé"), s(u"Ā"), false}},
        {{s(u"id_😀"), s(u"emoji 😀 title"), true}, {s(u"abc"), s(u"de"), true}, {s(u"中"), s(u"f"), false}},
        {{s(u"q"), s(u"quote \" back\\slash\n"), false}},
        {{s(u"1748736000000001017_0"), s(u"收集资料"), false},
         {s(u"1748736000000001017_1"), s(u"Write the first draft"), true},
         {s(u"1748736000000001017_12"), s(u"x"), false}},
        // Shorter than, equal to and longer than the first id; nothing shared; an escaped, a wide one.
        {{s(u"sub_17_3"), s(u"a"), false},
         {s(u"sub_17"), s(u"b"), true},
         {s(u"sub_17_3"), s(u"c"), false},
         {s(u"sub_17_3_more"), s(u""), true},
         {s(u"zzz"), s(u"d"), false},
         {s(u"sub_é\""), s(u"e"), false},
         {s(u"sub_中"), s(u"f"), true},
         {QString(), s(u"g"), false}},
        {{s(u"中_1"), s(u"a"), false}, {s(u"中_2"), s(u"b"), false}, {s(u"ab"), s(u"c"), true}},
        // Lengths past 16 bits: a shared part, an id and a title.
        {{longText + u'0', s(u"a"), false}, {longText + u'1', longText, true}, {s(u"x"), s(u"中") + longText, false}},
    };
    for (const QList<TodoSubtask> &subtasks : cases) {
        Todo t = fullTodo();
        t.subtasks = subtasks;
        EXPECT_EQ(t.subtasks.toList(), subtasks);
        EXPECT_EQ(t.subtasks.size(), subtasks.size());
        EXPECT_EQ(t.subtasks.isEmpty(), subtasks.isEmpty());
        // toList, iteration and at each unpack the list in their own way, so all three are
        // compared with the input.
        QList<TodoSubtask> walked;
        for (const TodoSubtask &subtask : t.subtasks) walked.append(subtask);
        EXPECT_EQ(walked, subtasks);
        for (qsizetype i = 0; i < subtasks.size(); ++i) EXPECT_EQ(t.subtasks.at(i), subtasks.at(i));
        EXPECT_EQ(t.completedSubtaskCount(),
                  std::count_if(subtasks.begin(), subtasks.end(), [](const TodoSubtask &x) { return x.completed; }));

        // The reference is built from each subtask's own toJson, and the written bytes are read
        // with Qt's parser, so an error shared by the project's writer and reader would still
        // show.
        QJsonArray plain;
        for (const TodoSubtask &subtask : subtasks) plain.append(subtask.toJson());
        const QJsonObject written = QJsonDocument::fromJson(t.toJsonBytes()).object();
        EXPECT_EQ(written.value("subtasks").toArray(), plain);
        const Todo back = Todo::fromJson(JsonDocument::parse(t.toJsonBytes())->root().toObject());
        EXPECT_EQ(back, t);
        EXPECT_EQ(back.subtasks.toList(), subtasks);
    }

    // Equal lists built apart are equal; one flag or one character apart, or texts split
    // differently between id and title, they are not.
    const QList<TodoSubtask> base = cases[2];
    EXPECT_EQ(TodoSubtaskList(base), TodoSubtaskList(QList<TodoSubtask>(base)));
    // The base has two subtasks, the second one completed. This copy only clears that flag, and
    // the next only changes the last character of the first title.
    QList<TodoSubtask> flag = base;
    flag[1].completed = false;
    QList<TodoSubtask> text = base;
    text[0].title = s(u"收集资粮");
    // Run together, "ab" with "c" and "a" with "bc" are the same characters, so a comparison of
    // the packed text alone would call the lists equal.
    QList<TodoSubtask> split = {{s(u"ab"), s(u"c"), false}};
    EXPECT_NE(TodoSubtaskList(base), TodoSubtaskList(flag));
    EXPECT_NE(TodoSubtaskList(base), TodoSubtaskList(text));
    EXPECT_NE(TodoSubtaskList(split), TodoSubtaskList({{s(u"a"), s(u"bc"), false}}));
    EXPECT_NE(TodoSubtaskList(base), TodoSubtaskList());
    // Both second ids share "t_0" with the first and differ only in what follows, 1 against 2.
    EXPECT_NE(TodoSubtaskList({{s(u"t_0"), s(u"x"), false}, {s(u"t_01"), s(u"y"), false}}),
              TodoSubtaskList({{s(u"t_0"), s(u"x"), false}, {s(u"t_02"), s(u"y"), false}}));
    // After the shared "t_0", one list holds an empty rest with the title "1y" and the other the
    // rest "1" with the title "y". The leftover characters match, so the lengths have to be
    // compared too.
    EXPECT_NE(TodoSubtaskList({{s(u"t_0"), s(u"x"), false}, {s(u"t_0"), s(u"1y"), false}}),
              TodoSubtaskList({{s(u"t_0"), s(u"x"), false}, {s(u"t_01"), s(u"y"), false}}));
}

TEST(Todo, SubtasksAreSharedUntilReplaced) {
    Todo a;
    a.subtasks = {TodoSubtask{QStringLiteral("s1"), QStringLiteral("one"), false}};
    const Todo b = a;
    // b was copied before this, so the append must give a its own list and leave b with one entry.
    a.subtasks.append(TodoSubtask{QStringLiteral("s2"), QStringLiteral("two"), true});
    EXPECT_EQ(b.subtasks.size(), 1);
    EXPECT_EQ(a.subtasks.size(), 2);
    EXPECT_EQ(a.subtasks.at(1).title, QStringLiteral("two"));
    // An empty list passed here is a value and replaces the subtasks, whereas leaving the field
    // out keeps them.
    const Todo c = a.copyWith({.subtasks = QList<TodoSubtask>{}});
    EXPECT_TRUE(c.subtasks.isEmpty());
    EXPECT_EQ(c.subtasks, TodoSubtaskList());
    EXPECT_EQ(a.subtasks.size(), 2);
    // An index past the end gives a default subtask.
    EXPECT_EQ(a.subtasks.value(5), TodoSubtask());
}

// The stored list reads back in Qt's own parser with every text as it was, whatever it holds, and a
// todo without supervisor fields is written byte for byte as one whose supervisor fields are set
// to nothing.
TEST(TodoList, StoredTextReadsBackInQtsParserWhateverTheTextsHold) {
    // The texts mix control characters, the two Unicode line separators, characters outside the
    // 16-bit range up to the last code point, JSON's own special characters, and plain runs of 40
    // and 17 letters around unusual ones.
    const QString texts[] = {
        QString(),
        QString(QChar(0)) + QChar(1) + QChar(0x1f) + QChar(0x7f) + QStringLiteral("\b\f\n\r\t"),
        QStringLiteral("line\u2028separator\u2029paragraph"),
        QStringLiteral("emoji 😀 and 𝄞 and \U0010FFFF"),
        QStringLiteral("quote \" back \\ slash / 中文 é"),
        QString(40, u'a') + QChar(0x2028) + QChar(0x85) + QChar(0xFEFF) + QString(17, u'b'),
    };
    QList<Todo> todos;
    for (const QString &text : texts) {
        for (const bool supervised : {false, true}) {
            Todo t = supervised ? fullTodo() : Todo();
            t.id = QString::number(todos.size());
            t.title = text;
            t.note = text;
            // With the list of ids cleared, writing falls back to the main category, trimmed: "
            // cat " is stored as a list holding "cat".
            t.categoryId = QStringLiteral(" cat ");
            t.categoryIds.clear();
            t.createdAt = t.updatedAt = at(8, 0, 123456);
            todos.append(t);
        }
    }
    const QByteArray bytes = encodeTodoList(todos);
    QJsonParseError error;
    const QJsonArray read = QJsonDocument::fromJson(bytes, &error).array();
    // Stops on a parse error or a wrong count, since the loop below relies on both lists having
    // the same length.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_EQ(read.size(), todos.size());
    for (qsizetype i = 0; i < todos.size(); ++i) {
        const QJsonObject o = read.at(i).toObject();
        EXPECT_EQ(o.value("title").toString(), todos.at(i).title) << i;
        EXPECT_EQ(o.value("note").toString(), *todos.at(i).note) << i;
        EXPECT_EQ(o.value("categoryIds").toArray(), QJsonArray{"cat"}) << i;
        if (todos.at(i).hasTobbinFields()) continue;
        Todo unset = todos.at(i);
        unset.editTobbinFields();
        EXPECT_EQ(unset.toJsonBytes(), todos.at(i).toJsonBytes()) << i;
        EXPECT_TRUE(bytes.contains(unset.toJsonBytes())) << i;
    }
}

TEST(TodoList, DecodesWhatItEncodes) {
    QList<Todo> todos;
    for (int i = 0; i < 50; ++i) {
        Todo t = fullTodo();
        t.id = QString::number(i);
        todos.append(t);
    }
    const QList<Todo> decoded = decodeTodoList(encodeTodoList(todos));
    EXPECT_EQ(decoded, todos);
    // A list's repeated texts are held once; its unique ones each on their own.
    EXPECT_EQ(decoded[0].categoryId.constData(), decoded[49].categoryId.constData());
    EXPECT_NE(decoded[0].title.constData(), decoded[49].title.constData());
    EXPECT_TRUE(decoded[0].note.isSharedWith(decoded[49].note));
    // The top level has to be a list.
    EXPECT_THROW(decodeTodoList("{}"), FormatError);
    // One bad entry fails the whole decode; it is not skipped.
    EXPECT_THROW(decodeTodoList("[{\"id\":1}]"), FormatError);
}
