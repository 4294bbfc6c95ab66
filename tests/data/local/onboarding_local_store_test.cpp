/*
 * Seeds an in-memory PreferenceStore, puts an OnboardingLocalStore on top and checks both the
 * answer of shouldShow() and the flag it leaves under kCompletedKey. Asking can itself write:
 * where earlier data is found, the first call records completion, so the order of asking and
 * inspecting matters. The rest follows one store from due to done through markCompleted(), then a
 * store built on null.
 */
#include "data/local/onboarding_local_store.h"
#include "data/local/preference_store.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(OnboardingLocalStore, DueOnlyOnAFreshStoreAndEarlierDataCountsAsDone) {
    const struct {
        const char *what;
        std::function<void(PreferenceStore &)> seed;
        bool due;
    } cases[] = {
        {"fresh store", [](PreferenceStore &) {}, true},
        {"completed", [](PreferenceStore &p) { p.setBool(OnboardingLocalStore::kCompletedKey, true); }, false},
        {"language of any value", [](PreferenceStore &p) { p.setString(u"settings.language"_s, u""_s); }, false},
        {"lists", [](PreferenceStore &p) { p.setString(u"settings.todoCategories"_s, u"[]"_s); }, false},
        {"colour scheme", [](PreferenceStore &p) { p.setInt(u"settings.colorScheme"_s, 2); }, false},
        {"empty todo list", [](PreferenceStore &p) { p.setString(u"todos.v1"_s, u"[]"_s); }, true},
        {"empty todo list with blanks", [](PreferenceStore &p) { p.setString(u"todos.v1"_s, u"  [] \n"_s); }, true},
        {"blank todo list", [](PreferenceStore &p) { p.setString(u"todos.v1"_s, u"   "_s); }, true},
        {"stored todos", [](PreferenceStore &p) { p.setString(u"todos.v1"_s, uR"([{"id":"1"}])"_s); }, false},
        {"another setting", [](PreferenceStore &p) { p.setBool(u"settings.reduceMotion"_s, true); }, true},
    };
    for (const auto &c : cases) {
        auto prefs = PreferenceStore::inMemory();
        c.seed(*prefs);
        const bool hadFlag = prefs->containsKey(OnboardingLocalStore::kCompletedKey);
        OnboardingLocalStore store(prefs);
        EXPECT_EQ(runTask(store.shouldShow()), c.due) << c.what;
        // Earlier data marks the tutorial done for good; a due tutorial writes nothing until finished.
        EXPECT_EQ(prefs->getBool(OnboardingLocalStore::kCompletedKey).value_or(false), !c.due || hadFlag) << c.what;
        // The second question runs against whatever the first one wrote, and a case that was not
        // due must not become due.
        EXPECT_FALSE(runTask(store.shouldShow()) && !c.due) << c.what;
    }

    auto prefs = PreferenceStore::inMemory();
    OnboardingLocalStore store(prefs);
    ASSERT_TRUE(runTask(store.shouldShow()));
    runTask(store.markCompleted());
    EXPECT_FALSE(runTask(store.shouldShow()));

    // Without a store nothing is due and nothing fails.
    OnboardingLocalStore none(nullptr);
    EXPECT_FALSE(runTask(none.shouldShow()));
    EXPECT_NO_THROW(runTask(none.markCompleted()));
}
