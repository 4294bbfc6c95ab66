#include "core/clock.h"
#include "core/json/json_reader.h"
#include "core/app_error.h"
#include "domain/todo/todo.h"
#include "domain/todo/todo_user_template.h"

#include <gtest/gtest.h>

namespace todo_user_template_test {

namespace {
const Instant kNow = Instant::fromUtcFields(2025, 3, 7, 9, 5, 3, 42000);

TodoUserTemplate readTemplate(const char *json, const Clock &clock) {
    const auto doc = JsonDocument::parse(QByteArray(json));
    return TodoUserTemplate::fromJson(doc->root().toObject(), clock);
}

TodoUserTemplatesDocument readDocument(const QByteArray &json, const Clock &clock) {
    const auto doc = JsonDocument::parse(json);
    return TodoUserTemplatesDocument::fromJson(doc->root().toObject(), clock);
}
}  // namespace

// Trimming comes before cutting: two spaces and 120 letters give 100 letters, where cutting first
// would leave 98. The blank subtask is dropped, and the 61-letter one loses its last letter.
TEST(TodoUserTemplate, FromTodoTrimsAndCuts) {
    FakeClock clock(kNow);
    Todo todo;
    todo.title = QStringLiteral("  ") + QString(120, u't') + QStringLiteral("  ");
    todo.subtasks = {TodoSubtask{"s1", "   ", false}, TodoSubtask{"s2", QString(61, u's'), true},
                     TodoSubtask{"s3", " b ", false}};
    const auto t = TodoUserTemplate::fromTodo(todo, kNow.toLocal(), clock);
    EXPECT_EQ(t.id, "tpl_" + QString::number(kNow.microsSinceEpoch()));
    EXPECT_EQ(t.title, QString(100, u't'));
    EXPECT_EQ(t.subtaskTitles, (QStringList{QString(60, u's'), "b"}));
    EXPECT_EQ(t.createdAt, kNow.toLocal());
}

// The emoji takes two UTF-16 units, at indexes 99 and 100, so a plain cut to 100 would keep half
// of it. The cut steps back to 99 instead.
TEST(TodoUserTemplate, CutNeverSplitsASurrogatePair) {
    Todo todo;
    todo.title = QString(99, u'a') + QString::fromUtf8("😀") + QStringLiteral("tail");
    const auto t = TodoUserTemplate::fromTodo(todo, kNow);
    EXPECT_EQ(t.title, QString(99, u'a'));
    EXPECT_FALSE(t.title.back().isHighSurrogate());
}

TEST(TodoUserTemplate, ReadsLeniently) {
    FakeClock clock(kNow);
    const auto noId = readTemplate(R"({"title":"T"})", clock);
    EXPECT_EQ(noId.id, "tpl_" + QString::number(kNow.microsSinceEpoch()));
    EXPECT_EQ(noId.createdAt, kNow.toLocal());
    EXPECT_FALSE(noId.createdAt.isUtc());
    // A blank id counts as missing, and generated ids hold the clock's microseconds, so one step
    // is enough to change them.
    clock.advanceMicros(1);
    EXPECT_NE(readTemplate(R"({"id":"  ","title":"T"})", clock).id, noId.id);  // a new id on every read
    EXPECT_EQ(readTemplate(R"({"id":" tpl_1 ","title":" T ","createdAt":"nonsense"})", clock).id, "tpl_1");
    EXPECT_EQ(readTemplate(R"({"createdAt":"nonsense"})", clock).createdAt, clock.now());
    EXPECT_EQ(readTemplate(R"({"title":null,"id":null,"createdAt":null,"subtaskTitles":null})", clock).title, "");

    const auto subtasks = readTemplate(R"({"title":"T","subtaskTitles":[null," a ",""]})", clock);
    EXPECT_EQ(subtasks.subtaskTitles, QStringList{"a"});

    const auto utc = readTemplate(R"({"title":"T","createdAt":"2024-01-02T03:04:05.123456Z"})", clock);
    EXPECT_EQ(utc.createdAt, Instant::fromUtcFields(2024, 1, 2, 3, 4, 5, 123456));
    EXPECT_TRUE(utc.createdAt.isUtc());
}

// A null list entry is skipped on reading, but a number among the subtask titles rejects the whole
// template.
TEST(TodoUserTemplate, RejectsWrongTypes) {
    FakeClock clock(kNow);
    for (const char *json : {R"({"title":1})", R"({"id":[]})", R"({"createdAt":5})", R"({"subtaskTitles":"a"})",
                             R"({"subtaskTitles":{}})", R"({"subtaskTitles":["a",2]})"})
        EXPECT_THROW(readTemplate(json, clock), FormatError) << json;
}

TEST(TodoUserTemplate, RoundTripKeepsTimesAsHeld) {
    const TodoUserTemplate local{"tpl_1", "Title", {"a", "b"}, Instant::fromLocalFields(2024, 5, 6, 7, 8, 9, 10)};
    const TodoUserTemplate utc{"tpl_2", "Title", {}, Instant::fromUtcFields(2024, 5, 6, 7, 8, 9)};
    for (const auto &t : {local, utc}) EXPECT_EQ(TodoUserTemplate::fromJson(t.toJson()), t);
    EXPECT_FALSE(local.toJson()["createdAt"].toString().endsWith('Z'));
    EXPECT_TRUE(utc.toJson()["createdAt"].toString().endsWith('Z'));
}

// The blank title and the bare string are skipped without using up a place: of 152 entries the
// first hundred usable ones are t0 to t99.
TEST(TodoUserTemplatesDocument, TakesTheFirstHundredWithATitle) {
    FakeClock clock(kNow);
    QByteArray json = R"({"templates":[{"title":""},"x",)";
    for (int i = 0; i < 150; ++i) json += QStringLiteral(R"({"id":"t%1","title":"T%1"},)").arg(i).toUtf8();
    // Each entry ends in a comma, and JSON allows none after the last.
    json.chop(1);
    json += R"(],"updatedAt":"2025-01-01T08:00:00+08:00"})";
    const auto doc = readDocument(json, clock);
    ASSERT_EQ(doc.templates.size(), 100);
    EXPECT_EQ(doc.templates.first().id, "t0");
    EXPECT_EQ(doc.templates.last().id, "t99");
    EXPECT_EQ(doc.updatedAt, Instant::fromUtcFields(2025, 1, 1));

    // Wrong types in the document's own two fields read as empty or unset, yet one inside a
    // template still throws and fails the whole read.
    EXPECT_TRUE(readDocument(R"({"templates":{}})", clock).templates.isEmpty());
    EXPECT_FALSE(readDocument(R"({"updatedAt":12})", clock).updatedAt);
    EXPECT_THROW(readDocument(R"({"templates":[{"title":7}]})", clock), FormatError);
}

// The document's time goes out in UTC although it is held as local, so the check compares moments,
// not the held form.
TEST(TodoUserTemplatesDocument, RoundTripGivesTheSameMoment) {
    TodoUserTemplatesDocument doc;
    doc.templates = {TodoUserTemplate{"tpl_1", "T", {"s"}, Instant::fromLocalFields(2024, 1, 1, 12)}};
    doc.updatedAt = Instant::fromLocalFields(2025, 2, 3, 4, 5, 6, 7);
    const QJsonObject json = doc.toJson();
    EXPECT_TRUE(json["updatedAt"].toString().endsWith('Z'));
    const auto back = TodoUserTemplatesDocument::fromJson(json);
    ASSERT_TRUE(back.updatedAt);
    EXPECT_TRUE(back.updatedAt->isAtSameMomentAs(*doc.updatedAt));
    EXPECT_EQ(back.templates, doc.templates);
    EXPECT_FALSE(TodoUserTemplatesDocument{}.toJson().contains("updatedAt"));
}

}  // namespace todo_user_template_test
