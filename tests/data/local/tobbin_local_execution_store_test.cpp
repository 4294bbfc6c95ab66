#include "core/app_error.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"
#include "data/local/tobbin_local_execution_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

TEST(TobbinLocalExecutionStore, EntriesAreAddedAndReplacedPerTodo) {
    auto prefs = PreferenceStore::inMemory();
    TobbinLocalExecutionStore store(prefs);
    EXPECT_TRUE(runTask(store.loadAll()).isEmpty());
    EXPECT_FALSE(runTask(store.loadFor("1")).has_value());

    const TobbinLocalExecutionState codex{std::nullopt, QString("th"), TobbinAgentProvider::codex};
    runTask(store.saveFor("1", codex));
    // Only the first field is set here, and the text below shows that unset fields are left out of
    // the JSON and not written as null.
    runTask(store.saveFor("2", {QString("cs"), std::nullopt, std::nullopt}));
    EXPECT_EQ(runTask(store.loadFor("1")), codex);
    EXPECT_EQ(prefs->getString(TobbinLocalExecutionStore::kKey),
              R"({"1":{"codexThreadId":"th","lastAgentProvider":"codex"},"2":{"cursorSessionId":"cs"}})");
    // The session is looked up per agent: this state has only a codex thread, so asking for the
    // cursor agent finds none even though the state is not empty.
    EXPECT_EQ(codex.sessionFor(TobbinAgentProvider::cursorAgent), std::nullopt);

    prefs->setString(TobbinLocalExecutionStore::kKey, R"({"1":{"lastAgentProvider":"gemini"}})");
    EXPECT_EQ(runTask(store.loadFor("1")), TobbinLocalExecutionState{});  // an unknown agent reads as none
    prefs->setString(TobbinLocalExecutionStore::kKey, "");
    EXPECT_TRUE(runTask(store.loadAll()).isEmpty());
}

// A value that cannot be read is kept aside byte for byte and reads as empty, so the next save
// starts a new store instead of failing for good.
TEST(TobbinLocalExecutionStore, AnUnreadableValueIsKeptAsideAndTheStoreGoesOn) {
    const auto clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7, 9, 0, 0));
    // One value for each level that can be wrong: not an object at the top, an entry that is not
    // an object, a field of the wrong type, text that is not JSON, and a preference that is not a
    // string at all.
    const QList<PreferenceStore::Value> bad = {QString("[]"), QString("{\"1\":3}"),
                                               QString("{\"1\":{\"codexThreadId\":5}}"), QString("not json"),
                                               QStringList{"a"}};
    for (const PreferenceStore::Value &value : bad) {
        auto prefs = PreferenceStore::inMemory();
        TobbinLocalExecutionStore store(prefs, clock);
        prefs->setValue(TobbinLocalExecutionStore::kKey, value);
        EXPECT_TRUE(runTask(store.loadAll()).isEmpty());
        EXPECT_FALSE(runTask(store.loadFor("1")).has_value());
        const QStringList aside = keysKeptAside(*prefs, TobbinLocalExecutionStore::kKey);
        ASSERT_EQ(aside.size(), 1);  // read twice, kept once
        // Compared as a typed Value, so the string list must come back as a list and not as text.
        EXPECT_EQ(prefs->value(aside.first()), value);

        const TobbinLocalExecutionState codex{std::nullopt, QString("th"), TobbinAgentProvider::codex};
        runTask(store.saveFor("2", codex));
        EXPECT_EQ(runTask(store.loadFor("2")), codex);
        // The save replaced the value under kKey, but the copy set aside stays and no second one
        // appears.
        EXPECT_EQ(keysKeptAside(*prefs, TobbinLocalExecutionStore::kKey).size(), 1);
    }
}
