/*
 * Pins down how a finished execution record is read, written and ordered. Raw status text is
 * mapped leniently, with waiting as the fallback, while a malformed record makes fromJson throw
 * FormatError. Grouping and picking notices depend on instants rather than on input order, except
 * where two instants tie.
 */
#include "core/app_error.h"
#include "domain/tobbin/tobbin_execution.h"

#include <gtest/gtest.h>

namespace {
// The hour feeds both the id and the finish instant, so a larger hour means a newer run in the
// grouping test.
TobbinExecutionRun run(const char *session, int hour) {
    return TobbinExecutionRun{QStringLiteral("c%1").arg(hour),
                              QString::fromLatin1(session),
                              QStringLiteral("completed"),
                              QString(),
                              Instant::fromUtcFields(2025, 1, 1, hour),
                              std::nullopt,
                              std::nullopt};
}
}  // namespace

TEST(TobbinExecutionStatus, FromRawNeverFails) {
    using S = TobbinExecutionStatus;
    // Matching is exact: a leading space or a capital letter is enough to turn a familiar word
    // into waiting.
    const std::pair<std::optional<QString>, S> cases[] = {
        {std::nullopt, S::waiting},
        {QString(), S::waiting},
        {QStringLiteral(" queued"), S::waiting},
        {QStringLiteral("Succeeded"), S::waiting},
        {QStringLiteral("whatever"), S::waiting},
        {QStringLiteral("succeeded"), S::completed},
        {QStringLiteral("requiresAttention"), S::requiresAttention},
        {QStringLiteral("running"), S::running},
    };
    for (const auto &[raw, expected] : cases)
        EXPECT_EQ(tobbinExecutionStatusFromRaw(raw), expected) << raw.value_or("<none>").toStdString();
    EXPECT_EQ(tobbinExecutionStatusName(S::requiresAttention), "requiresAttention");
}

TEST(TobbinExecutionRun, JsonLeavesOutEmptyPathAndBlankProvider) {
    TobbinExecutionRun r = run("s", 1);
    r.logPath = QString();
    r.agentProvider = QStringLiteral("  ");
    QJsonObject o = r.toJson();
    EXPECT_FALSE(o.contains("logPath"));
    EXPECT_FALSE(o.contains("agentProvider"));
    // A path of two spaces is kept as it is, whereas the same text as a provider was dropped
    // above; only an empty path is left out.
    r.logPath = QStringLiteral("  ");
    EXPECT_EQ(r.toJson().value("logPath").toString(), "  ");
    EXPECT_EQ(r.toJson().value("finishedAt").toString(), "2025-01-01T01:00:00.000Z");

    // Each rejection starts from a fresh valid object, so the one altered key must be what causes
    // the throw.
    o = run("s", 1).toJson();
    o.remove("sessionId");
    EXPECT_THROW(TobbinExecutionRun::fromJson(o), FormatError);
    o = run("s", 1).toJson();
    o["finishedAt"] = "soon";
    EXPECT_THROW(TobbinExecutionRun::fromJson(o), FormatError);
    o = run("s", 1).toJson();
    o["logPath"] = 4;
    EXPECT_THROW(TobbinExecutionRun::fromJson(o), FormatError);
}

TEST(TobbinExecutionRun, GroupsBySessionNewestFirst) {
    // A's run at 12 puts its group ahead of the blank session at 11, although A also holds the
    // older run at 10. " B " comes back trimmed.
    const auto groups = groupTobbinRunsBySession({run("A", 10), run("", 11), run("A", 12), run(" B ", 9)});
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].sessionId, "A");
    ASSERT_EQ(groups[0].runs.size(), 2);
    EXPECT_EQ(groups[0].runs[0].finishedAt, Instant::fromUtcFields(2025, 1, 1, 12));
    EXPECT_EQ(groups[1].sessionId, "");
    EXPECT_EQ(groups[2].sessionId, "B");
    EXPECT_TRUE(groupTobbinRunsBySession({}).isEmpty());
}

TEST(TobbinNotices, NewestWithTiesGoingToTheLast) {
    const Instant t = Instant::fromUtcFields(2025, 1, 1, 5);
    // "a" and "c" share the same instant, so the later list position decides.
    const QList<TobbinResultNotice> notices = {{"a", "A", t}, {"b", "B", t.addSeconds(-1)}, {"c", "C", t}};
    EXPECT_EQ(newestTobbinResultNotice(notices)->todoId, "c");
    EXPECT_FALSE(newestTobbinResultNotice({}).has_value());
    EXPECT_EQ(newestTobbinCompletionNotice({{"x", t}, {"y", t.addSeconds(1)}})->title, "y");
}
