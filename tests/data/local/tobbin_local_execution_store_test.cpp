#include "core/app_error.h"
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
    runTask(store.saveFor("2", {QString("cs"), std::nullopt, std::nullopt}));
    EXPECT_EQ(runTask(store.loadFor("1")), codex);
    EXPECT_EQ(prefs->getString(TobbinLocalExecutionStore::kKey),
              R"({"1":{"codexThreadId":"th","lastAgentProvider":"codex"},"2":{"cursorSessionId":"cs"}})");
    EXPECT_EQ(codex.sessionFor(TobbinAgentProvider::cursorAgent), std::nullopt);

    prefs->setString(TobbinLocalExecutionStore::kKey, R"({"1":{"lastAgentProvider":"gemini"}})");
    EXPECT_EQ(runTask(store.loadFor("1")), TobbinLocalExecutionState{});  // an unknown agent reads as none
    for (const QString bad : {"[]", "{\"1\":3}", "{\"1\":{\"codexThreadId\":5}}", "not json"}) {
        prefs->setString(TobbinLocalExecutionStore::kKey, bad);
        EXPECT_THROW(runTask(store.loadAll()), FormatError) << bad.toStdString();
    }
    prefs->setString(TobbinLocalExecutionStore::kKey, "");
    EXPECT_TRUE(runTask(store.loadAll()).isEmpty());
}
