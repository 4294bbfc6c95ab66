/*
 * Tests the worker model from its text form to the choice of a worker. JSON is read with a fake
 * clock that fills in missing times and ids, then written in a local form with the workspace path
 * and a sync form without it. Small in-memory workers drive the rules for dispatch, queue, local
 * sessions and claiming. The document tests cover skipping bad entries and merging remote workers
 * without losing local paths, and the last test covers names and usage preferences.
 */
#include "core/clock.h"
#include "core/json/json_reader.h"
#include "core/app_error.h"
#include "domain/tobbin/tobbin_worker.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace tobbin_worker_test {

namespace {
// The 42 microseconds matter: a generated id is built from the full microsecond count, so a clock
// cut to whole seconds would give another id.
const Instant kNow = Instant::fromUtcFields(2025, 3, 7, 9, 5, 3, 42);

// The parse result is used unchecked, so the text must be valid JSON; errors under test come from
// fromJson.
TobbinWorker readWorker(const char *json, const Clock &clock) {
    const auto doc = JsonDocument::parse(QByteArray(json));
    return TobbinWorker::fromJson(doc->root().toObject(), clock);
}

// By default the worker is enabled and has a path, so it qualifies for a local session. Tests
// change just the part that should rule it out.
TobbinWorker worker(const char *id, TobbinAgentProvider provider = TobbinAgentProvider::cursorAgent,
                    std::optional<QString> path = QStringLiteral("/w"), bool enabled = true) {
    TobbinWorker w;
    w.id = QString::fromUtf8(id);
    w.name = w.id;
    w.agentProvider = provider;
    w.workspacePath = path;
    w.enabled = enabled;
    w.updatedAt = kNow;
    return w;
}
}  // namespace

// Surrounding spaces are dropped and a capital first letter is accepted, but the match does not
// ignore case in general: "Codex" is read and "CODEX" is not. The older spellings "cursor" and
// "cursor-agent" both give cursorAgent, while the underscore form gives nothing.
TEST(TobbinAgentProvider, Parser) {
    using P = TobbinAgentProvider;
    struct Case {
        std::optional<QString> text;
        std::optional<P> expected;
    };
    const QList<Case> cases = {
        {std::nullopt, std::nullopt},
        {QStringLiteral("  "), std::nullopt},
        {QStringLiteral("codex"), P::codex},
        {QStringLiteral(" Codex "), P::codex},
        {QStringLiteral("CODEX"), std::nullopt},
        {QStringLiteral("cursorAgent"), P::cursorAgent},
        {QStringLiteral("cursor"), P::cursorAgent},
        {QStringLiteral("Cursor"), P::cursorAgent},
        {QStringLiteral("cursor-agent"), P::cursorAgent},
        {QStringLiteral("cursor_agent"), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseTobbinAgentProvider(c.text), c.expected) << c.text.value_or("(none)").toStdString();
    EXPECT_EQ(tobbinAgentProviderName(P::codex), "codex");
}

// A field that is absent gets a default, so an object with only an id is a usable, enabled worker.
TEST(TobbinWorker, ReadsDefaults) {
    FakeClock clock(kNow);
    const auto w = readWorker(R"({"id":"w1"})", clock);
    EXPECT_EQ(w.name, QStringLiteral("未命名 Worker"));
    EXPECT_EQ(w.systemPrompt, "");
    EXPECT_EQ(w.agentProvider, TobbinAgentProvider::cursorAgent);
    EXPECT_FALSE(w.workspacePath);
    EXPECT_FALSE(w.hasLocalWorkspace());
    EXPECT_TRUE(w.enabled);
    EXPECT_EQ(w.updatedAt, kNow);
    EXPECT_TRUE(w.updatedAt.isUtc());

    // Only the lenient parser accepts other spellings.
    EXPECT_EQ(readWorker(R"({"id":"w1","agentProvider":"Codex"})", clock).agentProvider,
              TobbinAgentProvider::cursorAgent);
    EXPECT_EQ(readWorker(R"({"id":"w1","agentProvider":"codex"})", clock).agentProvider, TobbinAgentProvider::codex);
    // Without an id, one is made from the clock's microseconds since the epoch.
    EXPECT_EQ(readWorker(R"({})", clock).id, "worker_" + QString::number(kNow.microsSinceEpoch()));
    // A path of spaces becomes no path at all, so later code need not tell blank from unset.
    EXPECT_FALSE(
        readWorker(R"({"id":"w","workspacePath":"   ","workspaceLabel":"","homeDeviceId":null})", clock).workspacePath);
    // The raw string keeps both backslashes and JSON reads them as one, so the trimmed path has a
    // single backslash, like the C++ literal below.
    EXPECT_EQ(
        readWorker(R"({"id":" w ","name":" N ","systemPrompt":" p ","workspacePath":" C:\\x "})", clock).workspacePath,
        "C:\\x");

    // The update time is more lenient than the other fields: even a number falls back to the clock
    // instead of throwing.
    for (const char *json : {R"({"updatedAt":"  "})", R"({"updatedAt":"not a time"})", R"({"updatedAt":12})"})
        EXPECT_EQ(readWorker(json, clock).updatedAt, kNow) << json;
    // A time without a zone is taken as local time and is not converted to UTC.
    const auto local = readWorker(R"({"updatedAt":"2024-01-02T03:04:05"})", clock).updatedAt;
    EXPECT_FALSE(local.isUtc());  // parsed unchanged
    EXPECT_EQ(local, Instant::fromLocalFields(2024, 1, 2, 3, 4, 5));
}

// Absent and wrong are different: a missing field gets its default, a field of the wrong type
// throws. An unknown provider text still falls back, but a provider given as a number does not.
TEST(TobbinWorker, RejectsWrongTypes) {
    FakeClock clock(kNow);
    for (const char *json :
         {R"({"id":1})", R"({"name":true})", R"({"systemPrompt":[]})", R"({"agentProvider":0})",
          R"({"workspacePath":1})", R"({"workspaceLabel":{}})", R"({"homeDeviceId":2})", R"({"enabled":"yes"})"})
        EXPECT_THROW(readWorker(json, clock), FormatError) << json;
}

// The workspace path belongs to one device, so the sync form has no key for it, while the local
// form writes the key even when it is null.
TEST(TobbinWorker, SyncFormLeavesThePathOut) {
    TobbinWorker w = worker("w1", TobbinAgentProvider::codex, std::nullopt);
    // 08:00 local is 00:00 UTC only in a zone eight hours ahead, which the expected text relies
    // on.
    w.updatedAt = Instant::fromLocalFields(2025, 1, 1, 8);
    const QJsonObject sync = w.toSyncJson();
    EXPECT_FALSE(sync.contains("workspacePath"));
    EXPECT_TRUE(sync["workspaceLabel"].isNull());
    EXPECT_EQ(sync["agentProvider"], "codex");
    EXPECT_EQ(sync["updatedAt"], "2025-01-01T00:00:00.000Z");
    const QJsonObject local = w.toJson();
    ASSERT_TRUE(local.contains("workspacePath"));
    EXPECT_TRUE(local["workspacePath"].isNull());

    w.workspacePath = QStringLiteral("D:/code/app");
    // The time is written in UTC and read back that way, so it is compared by moment and not by
    // form.
    const auto back = TobbinWorker::fromJson(w.toJson());
    EXPECT_EQ(back.workspacePath, w.workspacePath);
    EXPECT_TRUE(back.updatedAt.isAtSameMomentAs(w.updatedAt));
    EXPECT_FALSE(TobbinWorker::fromJson(w.toSyncJson()).workspacePath);
}

// Outer spaces and trailing separators of either kind are dropped, then the last part is taken:
// the path ending in "project\" gives "project". If only separators are left there is no last
// part, and the trimmed text itself is the label.
TEST(TobbinWorker, LabelFromPath) {
    struct Case {
        const char *path;
        const char *label;
    };
    const Case cases[] = {
        {"C:\\Users\\me\\project\\", "project"},
        {"/home/me/work", "work"},
        {"/", "/"},
        {"  //  ", "//"},
        {"   ", ""},
        {"plain", "plain"},
        {"C:\\", "C:"},
    };
    for (const auto &c : cases) EXPECT_EQ(TobbinWorker::labelFromPath(QString::fromUtf8(c.path)), c.label) << c.path;
}

// A resolver returns nothing when the choice is unclear; it does not simply take the first worker.
TEST(TobbinWorker, Resolvers) {
    const auto a = worker("a"), b = worker("b"), c = worker("c", TobbinAgentProvider::codex);
    // The preferred worker must be in the list. If c is not among a and b, nothing is chosen, but
    // a list of one settles it whatever was preferred.
    EXPECT_EQ(TobbinWorker::resolveForDispatch({a, b}, b)->id, "b");
    EXPECT_FALSE(TobbinWorker::resolveForDispatch({a, b}, c));
    EXPECT_EQ(TobbinWorker::resolveForDispatch({a}, c)->id, "a");
    EXPECT_FALSE(TobbinWorker::resolveForQueue({}));
    EXPECT_FALSE(TobbinWorker::resolveForQueue({a, b}));

    // Local sessions: enabled, with a workspace, of the run's provider.
    const auto disabled = worker("d", TobbinAgentProvider::codex, QStringLiteral("/w"), false);
    // A blank path rules a worker out of local sessions just as being disabled does.
    const auto noPath = worker("e", TobbinAgentProvider::codex, QStringLiteral("  "));
    EXPECT_FALSE(TobbinWorker::resolveForLocalCli({a, b}, std::nullopt, std::nullopt));
    EXPECT_FALSE(TobbinWorker::resolveForLocalCli({a, b}, std::nullopt, QStringLiteral("zzz")));
    EXPECT_EQ(TobbinWorker::resolveForLocalCli({a, b}, std::nullopt, QStringLiteral(" b "))->id, "b");
    // The provider leaves only c: a has another one, d is disabled and e has no workspace. One
    // candidate is enough, so no id is needed.
    EXPECT_EQ(TobbinWorker::resolveForLocalCli({a, c, disabled, noPath}, QStringLiteral("Codex"), std::nullopt)->id,
              "c");
    // The provider filter comes before the id. Worker a is not a codex worker, so its id finds
    // nothing and the only codex worker is taken. An unrecognised provider filters nothing, so in
    // the next line the id a counts.
    EXPECT_EQ(TobbinWorker::resolveForLocalCli({a, c}, QStringLiteral("codex"), QStringLiteral("a"))->id, "c");
    EXPECT_EQ(TobbinWorker::resolveForLocalCli({a, c}, QStringLiteral("unknown"), QStringLiteral("a"))->id, "a");
}

// An id on the task decides by itself after trimming, whatever the first argument is: " b " lets b
// claim although a is passed first. Without an id, or with a blank one, the claiming worker must
// be the one in the first argument, and if there is none nobody may claim.
TEST(TobbinWorker, CanClaimQueuedTask) {
    const auto a = worker("a"), b = worker("b");
    EXPECT_TRUE(TobbinWorker::canClaimQueuedTask(a, std::nullopt, a));
    EXPECT_FALSE(TobbinWorker::canClaimQueuedTask(a, QStringLiteral("  "), b));
    EXPECT_TRUE(TobbinWorker::canClaimQueuedTask(a, QStringLiteral(" b "), b));
    EXPECT_FALSE(TobbinWorker::canClaimQueuedTask(std::nullopt, std::nullopt, a));
    EXPECT_FALSE(TobbinWorker::canClaimQueuedTask(std::nullopt, QStringLiteral("a"), b));
}

TEST(TobbinWorkersDocument, ReadsLeniently) {
    FakeClock clock(kNow);
    // The text "x" and the worker with a numeric id are skipped one by one, so a bad entry does
    // not cost the others. A disabled worker is a valid entry and stays.
    const auto doc = JsonDocument::parse(
        R"({"workers":["x",{"id":"w1"},{"id":2},{"id":"w3","enabled":false}],"updatedAt":"2025-01-01T00:00:00Z"})");
    const auto read = TobbinWorkersDocument::fromJson(doc->root().toObject(), clock);
    EXPECT_EQ(idsOf(read.workers), (QStringList{"w1", "w3"}));
    EXPECT_EQ(read.updatedAt, Instant::fromUtcFields(2025, 1, 1));

    // Wrong types at the top level give an empty list and no time instead of an error.
    const auto empty = JsonDocument::parse(R"({"workers":{},"updatedAt":1})");
    const auto none = TobbinWorkersDocument::fromJson(empty->root().toObject(), clock);
    EXPECT_TRUE(none.workers.isEmpty());
    EXPECT_FALSE(none.updatedAt);

    // The worker has the path /w, yet it is not in the output, because the document writes workers
    // in their sync form. An unset time leaves out its key.
    TobbinWorkersDocument out{{worker("a")}, std::nullopt};
    EXPECT_FALSE(out.toJson().contains("updatedAt"));
    EXPECT_FALSE(out.toJson()["workers"].toArray()[0].toObject().contains("workspacePath"));
}

// Remote data wins for shared workers except for the path, which only this device knows.
TEST(TobbinWorkersDocument, MergeKeepsLocalPaths) {
    const auto localShared = worker("shared", TobbinAgentProvider::cursorAgent, QStringLiteral("/local"));
    const auto localOnly = worker("mine", TobbinAgentProvider::cursorAgent, QStringLiteral("/mine"));
    auto remoteShared = worker("shared", TobbinAgentProvider::codex, QStringLiteral("/remote"));
    remoteShared.name = QStringLiteral("Renamed");
    const auto remoteOnly = worker("theirs", TobbinAgentProvider::codex, QStringLiteral("/theirs"));

    // Remote workers come first in their own order and local-only ones follow, so "mine" moves
    // from first to last. The shared worker takes the remote name and provider but keeps /local.
    // The remote-only worker loses /theirs, a path from another device.
    const auto merged =
        TobbinWorkersDocument::mergeRemotePreservingLocalPaths({localOnly, localShared}, {remoteShared, remoteOnly});
    EXPECT_EQ(idsOf(merged), (QStringList{"shared", "theirs", "mine"}));
    EXPECT_EQ(merged[0].workspacePath, "/local");
    EXPECT_EQ(merged[0].name, "Renamed");
    EXPECT_EQ(merged[0].agentProvider, TobbinAgentProvider::codex);
    EXPECT_FALSE(merged[1].workspacePath);
    EXPECT_EQ(merged[2], localOnly);
}

TEST(TobbinName, ResolveAndSanitize) {
    // Spaces go before the cut: thirteen letters remain and the last is dropped.
    EXPECT_EQ(TobbinName::sanitize(QStringLiteral(" abcdefghijklm ")), "abcdefghijkl");
    // Twelve characters as the user sees them: a skin-toned emoji is one of them and is never split.
    EXPECT_EQ(TobbinName::sanitize(QStringLiteral("🦊bcdefghijk👍🏽m")), QStringLiteral("🦊bcdefghijk👍🏽"));
    // The fox, ten letters and the toned thumb make twelve. Outer spaces are not counted, and one
    // more letter no longer fits.
    EXPECT_TRUE(TobbinName::fits(QStringLiteral(" 🦊bcdefghijk👍🏽 ")));
    EXPECT_FALSE(TobbinName::fits(QStringLiteral("🦊bcdefghijk👍🏽m")));
    // A blank name gives the passed default whole, although this one is longer than twelve
    // characters.
    EXPECT_EQ(TobbinName::resolve(QStringLiteral("   "), TobbinName::kDefaultEnglish), "Vidu ZI Vuzaruduze");
    EXPECT_EQ(TobbinName::resolve(QStringLiteral(" Fox "), TobbinName::kDefaultChinese), "Fox");
    // Spaces are trimmed but case must match, so "Record" is not a preference while "record" is
    // the name of one.
    EXPECT_EQ(tobbinUsagePreferenceFromRaw(QStringLiteral(" delegate ")), TobbinUsagePreference::delegate);
    EXPECT_EQ(tobbinUsagePreferenceFromRaw(QStringLiteral("Record")), std::nullopt);
    EXPECT_EQ(tobbinUsagePreferenceFromRaw(std::nullopt), std::nullopt);
    EXPECT_EQ(tobbinUsagePreferenceName(TobbinUsagePreference::record), "record");
}

}  // namespace tobbin_worker_test
