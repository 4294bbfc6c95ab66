/*
 * Checks how SettingsController loads, normalises, stores and announces user preferences. Most
 * tests fill the fixture's store first and then call start(), which builds the controller, waits
 * for loading to end and zeroes the write and notification counters, so that later counts cover
 * just the setters under test. Some tests build their own controller instead, to look at the time
 * before loading ends, at a missing store or at an account region. Setters are checked both
 * through the getters and in the raw store, since a value could reach one and not the other.
 */
#include "settings_fixture.h"

#include "application/state/account_controller.h"
#include "application/state/lists_controller.h"

#include "data/local/preference_salvage.h"
#include "l10n/app_localizations.h"

namespace settings_controller_preferences_test {

using Keys = SettingsController::Keys;
using ListKeys = ListsController::Keys;

namespace {

// Each seed has its own colour, so a palette that swapped two of them on the way through JSON
// would not compare equal to this one.
AppPaletteSeeds someSeeds() {
    return AppPaletteSeeds{AppColor::fromArgb32(0xFF101010), AppColor::fromArgb32(0xFF202020),
                           AppColor::fromArgb32(0xFF303030), AppColor::fromArgb32(0xFF404040)};
}

}  // namespace

using SettingsPreferences = SettingsFixture;

// reduceMotion is stored as true before construction, yet its getter answers false until ready()
// has been awaited: building the controller does not apply stored values. Code that reads a
// setting early therefore gets these defaults and must listen for changed.
TEST_F(SettingsPreferences, ConstructionValuesHoldUntilLoadingEnds) {
    store->setBool(Keys::reduceMotion, true);
    // Built by hand because start() waits for loading and would hide the state checked here.
    SettingsController s(store, clock);
    EXPECT_FALSE(s.isReady());
    EXPECT_EQ(s.language(), AppLanguage::simplifiedChinese);
    EXPECT_FALSE(s.languageChosen());
    EXPECT_EQ(s.colorSchemeId(), AppColorSchemeId::douban);
    EXPECT_EQ(s.customPalette(), AppPaletteSeeds::defaults());
    EXPECT_FALSE(s.hasCustomPalette());
    EXPECT_FALSE(s.reduceMotion());
    EXPECT_EQ(s.fontFamilyId(), AppFontFamilyId::system);
    EXPECT_EQ(s.fontScale(), 1.0);
    EXPECT_TRUE(s.showsCompanionOverlay());
    EXPECT_FALSE(s.notificationsEnabled());
    EXPECT_TRUE(s.tobbinResultNotifications());
    EXPECT_FALSE(s.tobbinUsagePreference().has_value());
    EXPECT_TRUE(s.tobbinMutteringsEnabled());
    EXPECT_EQ(s.syncIntervalMinutes(), 5);
    EXPECT_TRUE(s.autoColdArchiveEnabled());
    EXPECT_EQ(s.recentlyUpdatedWindowMinutes(), 120);
    EXPECT_EQ(s.homeListsLayoutMode(), HomeListsLayoutMode::list);
    EXPECT_EQ(s.homeListsGridSize(), HomeListsGridSize::medium);
    EXPECT_FALSE(s.splitSelectedListId().has_value());
    EXPECT_EQ(s.profileAvatarId(), "brand");

    // A setter before loading ends writes at once, and loading then reads it back.
    s.setAmbientSound(true);
    EXPECT_EQ(store->getBool(Keys::ambientSound), true);

    int notified = 0;
    // Connected after setAmbientSound, so the count holds just what loading announces.
    QObject::connect(&s, &SettingsController::changed, [&] { ++notified; });
    runTask(s.ready().wait());
    EXPECT_TRUE(s.isReady());
    EXPECT_TRUE(s.reduceMotion());
    EXPECT_TRUE(s.ambientSound());
    // A lower bound on purpose: the test does not fix how many signals loading sends.
    EXPECT_GE(notified, 1);
    // Nobody chose a language: it follows the region, international without an account.
    EXPECT_EQ(s.language(), AppLanguage::english);
    // Loading moved the language from simplified Chinese to English, but that came from the region
    // rule and so does not count as a choice.
    EXPECT_FALSE(s.languageChosen());
    // Awaiting after the fact completes at once.
    runTask(s.ready().wait());
}

// The stored values differ from the construction values wherever those are known, so a key that
// was not read would show up as its default. English is the exception, being also the fallback of
// the international region; there languageChosen() tells a stored value from the fallback.
TEST_F(SettingsPreferences, LoadsEveryStoredKey) {
    store->setString(Keys::language, "en");
    store->setString(Keys::colorSchemeId, "night");
    store->setString(Keys::customPalette, QString::fromUtf8(someSeeds().toJsonText()));
    store->setBool(Keys::reduceMotion, true);
    store->setString(Keys::fontFamilyId, "serif");
    store->setString(Keys::customFontFamily, "  Noto Serif  ");
    // Loads as 1.25: a stored scale is snapped to a step on load and not taken as it is.
    store->setDouble(Keys::fontScale, 1.23);
    store->setBool(Keys::ambientSound, true);
    store->setBool(Keys::showsCompanionOverlay, false);
    store->setBool(Keys::notificationsEnabled, true);
    store->setBool(Keys::tobbinResultNotifications, false);
    store->setString(Keys::tobbinUsagePreference, " delegate ");
    store->setBool(Keys::workerSetupPromptAnswered, true);
    store->setBool(Keys::tobbinDispatchGuideAnswered, true);
    store->setBool(Keys::hideTobbinIntroTips, true);
    store->setBool(Keys::skipTodoDeleteConfirm, true);
    store->setBool(Keys::expandTodoSubtasks, true);
    store->setBool(Keys::hideTobbinWorkerSetupHint, true);
    store->setBool(Keys::hideLocalOnlySyncHint, true);
    store->setBool(Keys::tobbinMutteringsEnabled, false);
    // Thirteen characters between blanks. Loading trims the blanks first and then cuts the name to
    // twelve, so the last 三 is lost; setTobbinName refuses a name of that length instead.
    store->setString(Keys::tobbinName, "  一二三四五六七八九十一二三  ");
    store->setBool(Keys::autoMinimizeOnFocusStart, true);
    store->setInt(Keys::syncIntervalMinutes, 15);
    store->setBool(Keys::autoColdArchiveEnabled, false);
    store->setInt(Keys::recentlyUpdatedWindowMinutes, 1440);
    store->setString(Keys::homeListsLayoutMode, "grid");
    store->setString(Keys::homeListsGridSize, "large");
    store->setString(ListKeys::pinnedListId, "  smart_list:today ");
    store->setBool(Keys::pinnedListWidgetGuideSeen, true);
    store->setString(Keys::splitSelectedListId, " cat:a ");
    // Four elements: a full list, a bare number, an object without a name and another full list.
    // One bad element must not cost the user the good ones around it.
    store->setString(ListKeys::todoCategories, R"([{"id":"a","name":"Work"},7,{"id":"b"},{"id":"c","name":"Home"}])");
    store->setString(Keys::profileAvatarId, "moon");
    start();

    EXPECT_EQ(c->language(), AppLanguage::english);
    EXPECT_TRUE(c->languageChosen());
    EXPECT_EQ(c->colorSchemeId(), AppColorSchemeId::night);
    EXPECT_EQ(c->customPalette(), someSeeds());
    EXPECT_TRUE(c->hasCustomPalette());
    EXPECT_TRUE(c->reduceMotion());
    EXPECT_EQ(c->fontFamilyId(), AppFontFamilyId::serif);
    EXPECT_EQ(c->customFontFamily(), "Noto Serif");
    EXPECT_DOUBLE_EQ(c->fontScale(), 1.25);
    EXPECT_TRUE(c->ambientSound());
    EXPECT_FALSE(c->showsCompanionOverlay());
    EXPECT_TRUE(c->notificationsEnabled());
    EXPECT_FALSE(c->tobbinResultNotifications());
    // Stored with a blank on either side, which loading ignores when it matches the word.
    EXPECT_EQ(c->tobbinUsagePreference(), TobbinUsagePreference::delegate);
    EXPECT_TRUE(c->workerSetupPromptAnswered());
    EXPECT_TRUE(c->tobbinDispatchGuideAnswered());
    EXPECT_TRUE(c->hideTobbinIntroTips());
    EXPECT_TRUE(c->skipTodoDeleteConfirm());
    EXPECT_TRUE(c->expandTodoSubtasks());
    EXPECT_TRUE(c->hideTobbinWorkerSetupHint());
    EXPECT_TRUE(c->hideLocalOnlySyncHint());
    EXPECT_FALSE(c->tobbinMutteringsEnabled());
    EXPECT_EQ(c->tobbinName(), "一二三四五六七八九十一二");
    EXPECT_TRUE(c->autoMinimizeOnFocusStart());
    EXPECT_EQ(c->syncIntervalMinutes(), 15);
    EXPECT_FALSE(c->autoColdArchiveEnabled());
    EXPECT_EQ(c->recentlyUpdatedWindowMinutes(), 1440);
    EXPECT_EQ(c->homeListsLayoutMode(), HomeListsLayoutMode::grid);
    EXPECT_EQ(c->homeListsGridSize(), HomeListsGridSize::large);
    EXPECT_TRUE(c->pinnedListWidgetGuideSeen());
    // Kept with its blanks, unlike the pinned list id below, which is trimmed.
    EXPECT_EQ(c->splitSelectedListId(), " cat:a ");
    EXPECT_EQ(c->profileAvatarId(), "moon");

    const ListsController lists(store, clock);
    EXPECT_EQ(lists.pinnedListId(), "smart_list:today");
    ASSERT_EQ(lists.categories().size(), 2);  // the number and the nameless list are skipped
    EXPECT_EQ(lists.categories()[0].id, "a");
    // Index 1 is the fourth stored element: skipped elements leave no gap in the list.
    EXPECT_EQ(lists.categories()[1].name, "Home");
}

// Each bad value falls back to its own default without stopping the load. Ids are matched with
// their case, so "Night" and "Sun" count as unknown, and a value of another type is not converted.
TEST_F(SettingsPreferences, UnreadableOrMistypedValuesLoadAsAbsent) {
    store->setString(Keys::colorSchemeId, "Night");
    store->setString(Keys::customPalette, "{not json");
    store->setString(Keys::fontFamilyId, "comic");
    store->setString(Keys::reduceMotion, "true");  // another type
    store->setInt(Keys::fontScale, 2);             // another type
    store->setString(Keys::tobbinUsagePreference, "both");
    store->setString(Keys::homeListsLayoutMode, "cards");
    store->setString(Keys::homeListsGridSize, "huge");
    // Nothing is left of this id after trimming, so it loads as no pinned list and not as an empty
    // id.
    store->setString(ListKeys::pinnedListId, "   ");
    store->setString(Keys::profileAvatarId, "Sun");
    store->setString(ListKeys::todoCategories, "[{broken");
    store->setBool(Keys::ambientSound, true);
    start();
    EXPECT_EQ(c->colorSchemeId(), AppColorSchemeId::douban);
    EXPECT_FALSE(c->hasCustomPalette());
    EXPECT_EQ(c->fontFamilyId(), AppFontFamilyId::system);
    EXPECT_FALSE(c->reduceMotion());
    // An int 2 converted to a double would have been clamped to 1.6; getting 1.0 shows that the
    // value was treated as absent.
    EXPECT_EQ(c->fontScale(), 1.0);
    EXPECT_FALSE(c->tobbinUsagePreference().has_value());
    EXPECT_EQ(c->homeListsLayoutMode(), HomeListsLayoutMode::list);
    EXPECT_EQ(c->homeListsGridSize(), HomeListsGridSize::medium);
    EXPECT_EQ(c->profileAvatarId(), "brand");
    EXPECT_TRUE(c->ambientSound());  // later keys still load
    ListsController lists(store, clock);
    EXPECT_FALSE(lists.pinnedListId().has_value());
    EXPECT_TRUE(lists.categories().isEmpty());

    // The unreadable lists are kept aside before anything can overwrite them.
    QString asideKey;
    // The full key of the copy is not known here, only its prefix, so the store's keys are
    // searched for it.
    for (const QString &k : store->keys()) {
        if (k.startsWith(unreadableValuePrefix(ListKeys::todoCategories))) asideKey = k;
    }
    ASSERT_FALSE(asideKey.isEmpty());
    EXPECT_EQ(store->getString(asideKey), "[{broken");
    // Saving a list after the failed load has to work, and it must leave the copy with the exact
    // broken text.
    ASSERT_TRUE(lists.saveCategory("work", "New", ""));
    EXPECT_EQ(store->getString(asideKey), "[{broken");
}

// The scheme id and the seeds are separate keys, so "custom" can be in force while no seeds are
// stored. hasCustomPalette() reports the seeds and stays false, and both the palette and the
// editor use the default seeds.
TEST_F(SettingsPreferences, CustomSchemeWithoutStoredSeedsUsesTheDefaultSeeds) {
    store->setString(Keys::colorSchemeId, "custom");
    start();
    EXPECT_EQ(c->colorSchemeId(), AppColorSchemeId::custom);
    EXPECT_FALSE(c->hasCustomPalette());
    EXPECT_EQ(c->initialSeedsForCustomEditor(), AppPaletteSeeds::defaults());
    EXPECT_EQ(c->palette(), AppPalette::forId(AppColorSchemeId::custom, AppPaletteSeeds::defaults()));
}

// Without seeds of their own, users start editing from the colours they see, here those of sakura,
// and not from the default seeds. Once custom seeds exist they come first, even under another
// preset.
TEST_F(SettingsPreferences, InitialSeedsFollowThePresetInForce) {
    store->setString(Keys::colorSchemeId, "sakura");
    start();
    EXPECT_EQ(c->initialSeedsForCustomEditor(),
              AppPaletteSeeds::fromPalette(AppPalette::forId(AppColorSchemeId::sakura)));
}

// Two answers come from one stored string. A known code decides the language whatever the region
// is: "en" gives English in China. A missing, empty or unknown value lets the region decide.
// Still, any text that is not empty counts as chosen, so "fr" in China gives simplified Chinese
// with chosen set to true.
TEST_F(SettingsPreferences, LanguageRule) {
    struct Case {
        // Null means the key is never written, which is a different case from the stored empty
        // string, though both must give the same result.
        std::optional<QString> stored;
        bool china;
        AppLanguage language;
        bool chosen;
    };
    const Case cases[] = {
        {std::nullopt, false, AppLanguage::english, false},
        {std::nullopt, true, AppLanguage::simplifiedChinese, false},
        {QString(""), true, AppLanguage::simplifiedChinese, false},
        {QString("fr"), false, AppLanguage::english, true},
        {QString("fr"), true, AppLanguage::simplifiedChinese, true},
        {QString("zh-Hans"), false, AppLanguage::simplifiedChinese, true},
        {QString("en"), true, AppLanguage::english, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.stored.value_or("<none>").toStdString() + (k.china ? " china" : " international"));
        // A fresh store for each row, so that no language or region is left over from the row
        // before.
        auto s = PreferenceStore::inMemory();
        if (k.stored) s->setString(Keys::language, *k.stored);
        s->setBool(AccountController::Keys::accountRegionChosen, true);
        s->setString(AccountController::Keys::accountRegion, k.china ? "china" : "international");
        AccountController account(s, clock);
        SettingsController controller(s, clock);
        // Called before loading is awaited, so the region is known by the time the language is
        // checked. The controller gets a plain pointer; account is declared first and is therefore
        // destroyed after the controller.
        controller.followAccountRegion(&account);
        runTask(controller.ready().wait());
        EXPECT_EQ(controller.language(), k.language);
        EXPECT_EQ(controller.languageChosen(), k.chosen);
    }
}

// The value moves to the nearest of the windows 30, 60, 120, 360, 1440 and 10080, and a tie goes
// to the smaller one. 45 is 15 away from both 30 and 60 and gives 30, while 46 gives 60. 240 is
// 120 away from both 120 and 360 and gives 120, while 241 gives 360. A missing value gives 120.
TEST_F(SettingsPreferences, RecentlyUpdatedWindowNormalisation) {
    // The two 64-bit extremes guard the distance arithmetic: subtracting 30 from INT64_MIN does
    // not fit in 64 bits, yet the answer must still be the smallest window.
    const std::pair<std::optional<std::int64_t>, int> cases[] = {
        {std::nullopt, 120}, {30, 30},     {45, 30},           {46, 60},       {90, 60},
        {100000, 10080},     {0, 30},      {-5, 30},           {240, 120},     {241, 360},
        {10080, 10080},      {2880, 1440}, {INT64_MAX, 10080}, {INT64_MIN, 30}};
    for (const auto &[minutes, expected] : cases) {
        // A missing value is printed as -1 in the failure message; no row has -1 as its input, so
        // the two cannot be confused.
        EXPECT_EQ(SettingsController::normalizeRecentlyUpdatedWindowMinutes(minutes), expected)
            << (minutes ? *minutes : -1);
    }
    // The same rule applies on load, so a value that is not one of the windows never reaches the
    // getter.
    store->setInt(Keys::recentlyUpdatedWindowMinutes, 45);
    start();
    EXPECT_EQ(c->recentlyUpdatedWindowMinutes(), 30);

    c->setRecentlyUpdatedWindowMinutes(40);  // normalises to the current 30
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(notifications, 0);
    // 100 is 20 away from 120 and 40 away from 60. The store gets the normalised 120 and not the
    // 100 that was passed in.
    c->setRecentlyUpdatedWindowMinutes(100);
    EXPECT_EQ(c->recentlyUpdatedWindowMinutes(), 120);
    EXPECT_EQ(store->getInt(Keys::recentlyUpdatedWindowMinutes), 120);
    EXPECT_EQ(notifications, 1);
}

// The range is 0.8 to 1.6, enforced on load as well as in the setter: 2.0 loads as 1.6 and 0.5 is
// set as 0.8. Values inside the range are snapped, so 1.02 becomes 1.0.
TEST_F(SettingsPreferences, FontScaleIsClampedAndSnapped) {
    store->setDouble(Keys::fontScale, 2.0);
    start();
    EXPECT_DOUBLE_EQ(c->fontScale(), 1.6);
    c->setFontScale(0.5);
    EXPECT_DOUBLE_EQ(c->fontScale(), 0.8);
    // Compared exactly, while the getter is compared with a small tolerance: the snapping
    // arithmetic must not leave a stray last digit in the store.
    EXPECT_EQ(store->getDouble(Keys::fontScale), 0.8);
    c->setFontScale(1.02);
    EXPECT_DOUBLE_EQ(c->fontScale(), 1.0);
    // Clears the counts of the two setters above, so the zeros below speak for resetFontScale()
    // alone.
    resetCounts();
    c->resetFontScale();  // already 1.0
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(notifications, 0);
}

// Applying seeds also selects the custom scheme. Repeating either call with the values in force
// does nothing, and moving to a preset leaves the seeds in place.
TEST_F(SettingsPreferences, ColourSchemeAndCustomPalette) {
    start();
    c->setColorSchemeId(AppColorSchemeId::douban);  // current
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(notifications, 0);

    c->applyCustomPalette(someSeeds());
    EXPECT_EQ(c->colorSchemeId(), AppColorSchemeId::custom);
    EXPECT_TRUE(c->hasCustomPalette());
    EXPECT_EQ(store->getString(Keys::colorSchemeId), "custom");
    EXPECT_EQ(AppPaletteSeeds::fromJsonText(store->getString(Keys::customPalette)->toUtf8()), someSeeds());
    // One write for the seeds and one for the scheme id, but a single notification for both
    // together.
    EXPECT_EQ(writes(), 2u);
    EXPECT_EQ(notifications, 1);

    resetCounts();
    c->setColorSchemeId(AppColorSchemeId::custom);  // same seeds in force
    c->applyCustomPalette(someSeeds());
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(notifications, 0);

    c->setColorSchemeId(AppColorSchemeId::zhihu);
    EXPECT_EQ(store->getString(Keys::colorSchemeId), "zhihu");
    EXPECT_EQ(c->customPalette(), someSeeds());  // kept for a later return
    // The kept seeds win over the colours of the zhihu preset, so going back to the editor resumes
    // the user's own palette.
    EXPECT_EQ(c->initialSeedsForCustomEditor(), someSeeds());
    // Selecting the scheme by its id is enough to bring the earlier seeds back into the palette;
    // they need not be applied again.
    c->setColorSchemeId(AppColorSchemeId::custom);
    EXPECT_EQ(c->colorSchemeId(), AppColorSchemeId::custom);
    EXPECT_EQ(c->palette(), AppPalette::forId(AppColorSchemeId::custom, someSeeds()));
}

// The custom family needs a name to go with it. Setting a name selects the family as well, while
// selecting the family without a name is refused silently, with no write.
TEST_F(SettingsPreferences, FontFamilies) {
    start();
    c->setFontFamilyId(AppFontFamilyId::custom);  // no custom name yet
    EXPECT_EQ(c->fontFamilyId(), AppFontFamilyId::system);
    EXPECT_EQ(writes(), 0u);

    // A name of blanks is empty after trimming and must not select the custom family.
    c->setCustomFontFamily("   ");
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(notifications, 0);

    c->setCustomFontFamily("  LXGW WenKai  ");
    EXPECT_EQ(c->customFontFamily(), "LXGW WenKai");
    EXPECT_EQ(c->fontFamilyId(), AppFontFamilyId::custom);
    EXPECT_EQ(store->getString(Keys::customFontFamily), "LXGW WenKai");
    EXPECT_EQ(store->getString(Keys::fontFamilyId), "custom");
    // The name and the family id both change, but listeners are told once.
    EXPECT_EQ(notifications, 1);

    resetCounts();
    // Equal to the trimmed name already in force, so there is nothing to store or announce.
    c->setCustomFontFamily("LXGW WenKai");
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(notifications, 0);

    // Moving to another family keeps the custom name, and that is why the next call can return to
    // it.
    c->setFontFamilyId(AppFontFamilyId::mono);
    EXPECT_EQ(store->getString(Keys::fontFamilyId), "mono");
    c->setFontFamilyId(AppFontFamilyId::custom);  // allowed now that a name exists
    EXPECT_EQ(c->fontFamilyId(), AppFontFamilyId::custom);
    EXPECT_EQ(c->appFontSpec(), AppTypography::resolveFontSpec(AppFontFamilyId::custom, "LXGW WenKai"));
}

// Runs one table over the setters that share a simple contract: each call issues exactly one write
// and one notification, and the new value is visible both in the store and through the getter.
TEST_F(SettingsPreferences, PlainSettersWriteTheirKeyAndNotify) {
    start();
    struct Case {
        const char *name;
        std::function<void()> call;
        QString key;
        // Checked apart from inMemory, because a setter could update one side and forget the
        // other.
        std::function<bool()> stored;
        std::function<bool()> inMemory;
    };
    // A plain pointer that the [=] lambdas can copy. It stays valid because start() is not called
    // again in this test.
    SettingsController *s = c.get();
    // The returned lambda keeps copies of key and v, since it runs long after the arguments of
    // this helper are gone.
    auto storedBool = [&](const QString &key, bool v) { return [=, this] { return store->getBool(key) == v; }; };
    // Settings that begin as true, such as showsCompanionOverlay, are set to false here, so that
    // the first round is a real change; their getters are negated to match. The setters without an
    // argument can only switch their flag on.
    const std::vector<Case> cases = {
        {"reduceMotion", [=] { s->setReduceMotion(true); }, Keys::reduceMotion, storedBool(Keys::reduceMotion, true),
         [=] { return s->reduceMotion(); }},
        {"ambientSound", [=] { s->setAmbientSound(true); }, Keys::ambientSound, storedBool(Keys::ambientSound, true),
         [=] { return s->ambientSound(); }},
        {"companionOverlay", [=] { s->setShowsCompanionOverlay(false); }, Keys::showsCompanionOverlay,
         storedBool(Keys::showsCompanionOverlay, false), [=] { return !s->showsCompanionOverlay(); }},
        {"notifications", [=] { s->setNotificationsEnabled(true); }, Keys::notificationsEnabled,
         storedBool(Keys::notificationsEnabled, true), [=] { return s->notificationsEnabled(); }},
        {"resultNotifications", [=] { s->setTobbinResultNotifications(false); }, Keys::tobbinResultNotifications,
         storedBool(Keys::tobbinResultNotifications, false), [=] { return !s->tobbinResultNotifications(); }},
        {"expandSubtasks", [=] { s->setExpandTodoSubtasks(true); }, Keys::expandTodoSubtasks,
         storedBool(Keys::expandTodoSubtasks, true), [=] { return s->expandTodoSubtasks(); }},
        {"mutterings", [=] { s->setTobbinMutteringsEnabled(false); }, Keys::tobbinMutteringsEnabled,
         storedBool(Keys::tobbinMutteringsEnabled, false), [=] { return !s->tobbinMutteringsEnabled(); }},
        {"autoMinimize", [=] { s->setAutoMinimizeOnFocusStart(true); }, Keys::autoMinimizeOnFocusStart,
         storedBool(Keys::autoMinimizeOnFocusStart, true), [=] { return s->autoMinimizeOnFocusStart(); }},
        {"workerSetupHint", [=] { s->setHideTobbinWorkerSetupHint(); }, Keys::hideTobbinWorkerSetupHint,
         storedBool(Keys::hideTobbinWorkerSetupHint, true), [=] { return s->hideTobbinWorkerSetupHint(); }},
        {"localOnlyHint", [=] { s->setHideLocalOnlySyncHint(); }, Keys::hideLocalOnlySyncHint,
         storedBool(Keys::hideLocalOnlySyncHint, true), [=] { return s->hideLocalOnlySyncHint(); }},
        {"skipDeleteConfirm", [=] { s->setSkipTodoDeleteConfirm(); }, Keys::skipTodoDeleteConfirm,
         storedBool(Keys::skipTodoDeleteConfirm, true), [=] { return s->skipTodoDeleteConfirm(); }},
        {"setupPromptAnswered", [=] { s->setWorkerSetupPromptAnswered(); }, Keys::workerSetupPromptAnswered,
         storedBool(Keys::workerSetupPromptAnswered, true), [=] { return s->workerSetupPromptAnswered(); }},
        {"introTips", [=] { s->setHideTobbinIntroTips(); }, Keys::hideTobbinIntroTips,
         storedBool(Keys::hideTobbinIntroTips, true), [=] { return s->hideTobbinIntroTips(); }},
        {"dispatchGuide", [=] { s->setTobbinDispatchGuideAnswered(); }, Keys::tobbinDispatchGuideAnswered,
         storedBool(Keys::tobbinDispatchGuideAnswered, true), [=] { return s->tobbinDispatchGuideAnswered(); }},
        {"autoColdArchive", [=] { s->setAutoColdArchiveEnabled(false); }, Keys::autoColdArchiveEnabled,
         storedBool(Keys::autoColdArchiveEnabled, false), [=] { return !s->autoColdArchiveEnabled(); }},
        {"syncInterval", [=] { s->setSyncIntervalMinutes(30); }, Keys::syncIntervalMinutes,
         [this] { return store->getInt(Keys::syncIntervalMinutes) == 30; },
         [=] { return s->syncIntervalMinutes() == 30; }},
        {"language", [=] { s->setLanguage(AppLanguage::english); }, Keys::language,
         [this] { return store->getString(Keys::language) == "en"; },
         [=] { return s->language() == AppLanguage::english && s->languageChosen(); }},
        {"usagePreference", [=] { s->setTobbinUsagePreference(TobbinUsagePreference::record); },
         Keys::tobbinUsagePreference, [this] { return store->getString(Keys::tobbinUsagePreference) == "record"; },
         [=] { return s->tobbinUsagePreference() == TobbinUsagePreference::record; }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Twice: these setters write and notify even when the value does not change.
        for (int round = 0; round < 2; ++round) {
            // Reset in each round, so the second round shows that an unchanged value still costs
            // one write and one notification.
            resetCounts();
            k.call();
            EXPECT_TRUE(k.stored());
            EXPECT_TRUE(k.inMemory());
            EXPECT_EQ(writes(), 1u);
            EXPECT_EQ(notifications, 1);
        }
    }
    EXPECT_EQ(c->lastErrorKey(), std::nullopt);
    resetCounts();
    // Clearing the preference stores an empty string; the key is not removed.
    c->setTobbinUsagePreference(std::nullopt);
    EXPECT_EQ(store->getString(Keys::tobbinUsagePreference), "");
}

// The opposite contract to the plain setters: a value equal to the current one, after normalising,
// causes neither a write nor a signal.
TEST_F(SettingsPreferences, ChangeOnlySettersSkipUnchangedValues) {
    start();
    c->setHomeListsLayoutMode(HomeListsLayoutMode::list);
    c->setHomeListsGridSize(HomeListsGridSize::medium);
    c->setProfileAvatarId(std::nullopt);  // normalises to the current "brand"
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(notifications, 0);

    c->setHomeListsLayoutMode(HomeListsLayoutMode::grid);
    c->setHomeListsGridSize(HomeListsGridSize::small);
    c->setProfileAvatarId(QString("gift"));
    c->setSplitSelectedListId("");  // none differs from ""
    EXPECT_EQ(store->getString(Keys::homeListsLayoutMode), "grid");
    EXPECT_EQ(store->getString(Keys::homeListsGridSize), "small");
    EXPECT_EQ(store->getString(Keys::profileAvatarId), "gift");
    EXPECT_EQ(store->getString(Keys::splitSelectedListId), "");
    // One notification for each of the four calls, including the split list id that went from none
    // to an empty string.
    EXPECT_EQ(notifications, 4);

    resetCounts();
    c->setSplitSelectedListId("");
    c->setProfileAvatarId(QString("Gift"));  // not an avatar id: back to "brand"
    EXPECT_EQ(c->profileAvatarId(), "brand");
    // This one write comes from the avatar, which went from "gift" back to "brand". The repeated
    // empty split list id adds none.
    EXPECT_EQ(writes(), 1u);
    EXPECT_EQ(notifications, 1);
}

// Choosing to delegate while no worker is available takes back the earlier answer, but only in
// memory.
TEST_F(SettingsPreferences, DelegatingWithoutAWorkerAsksTheSetupQuestionAgainThisRunOnly) {
    store->setBool(Keys::workerSetupPromptAnswered, true);
    start();
    // No worker query has been set at this point, and that counts as having no available worker.
    c->setTobbinUsagePreference(TobbinUsagePreference::delegate);
    EXPECT_FALSE(c->workerSetupPromptAnswered());
    // The store still says answered, so a controller built later from it starts with the question
    // answered.
    EXPECT_EQ(store->getBool(Keys::workerSetupPromptAnswered), true);

    // With a worker that can take a task, the answer stands.
    start();
    // The second start() built a new controller that read the stored answer again. The query has
    // to be set before the preference, as the check is made when the preference is set.
    c->setAvailableWorkerQuery([] { return true; });
    c->setTobbinUsagePreference(TobbinUsagePreference::delegate);
    EXPECT_TRUE(c->workerSetupPromptAnswered());
}

// Zero is the lowest interval and a valid one. Negative values become 0 both on load and in the
// setter, and the setter stores the 0 and not the number it was given.
TEST_F(SettingsPreferences, SyncIntervalBelowZeroMeansNoPeriodicSync) {
    store->setInt(Keys::syncIntervalMinutes, -3);
    start();
    EXPECT_EQ(c->syncIntervalMinutes(), 0);
    c->setSyncIntervalMinutes(-10);
    EXPECT_EQ(c->syncIntervalMinutes(), 0);
    EXPECT_EQ(store->getInt(Keys::syncIntervalMinutes), 0);
    c->setSyncIntervalMinutes(0);
    EXPECT_EQ(c->syncIntervalMinutes(), 0);
}

// Fields are applied one by one: those left unset keep the current value, and unknown ids are
// passed over without spoiling the rest of the import.
TEST_F(SettingsPreferences, ImportedSettings) {
    start();
    ImportedSettings in;
    in.language = "xx";  // ignored
    in.customPalette = someSeeds();
    in.customFontFamily = "  Kai ";
    // Setting a custom family name normally selects the custom family. Here the imported id has to
    // have the last word, so the result is serif with the name "Kai" kept beside it.
    in.fontFamilyId = "serif";
    in.fontScale = 1.9;
    in.ambientSound = true;
    in.showsCompanionOverlay = false;
    in.notificationsEnabled = true;
    in.autoMinimizeOnFocusStart = true;
    in.reduceMotion = true;
    in.syncIntervalMinutes = 0;  // not applied
    c->applyImportedSettings(in);
    // An unknown language in an import is no choice, whereas an unknown one found in the store
    // does count as chosen.
    EXPECT_FALSE(c->languageChosen());
    EXPECT_EQ(c->customPalette(), someSeeds());
    EXPECT_TRUE(c->hasCustomPalette());
    EXPECT_EQ(c->colorSchemeId(), AppColorSchemeId::douban);  // seeds alone do not switch the scheme
    EXPECT_EQ(c->fontFamilyId(), AppFontFamilyId::serif);
    EXPECT_EQ(c->customFontFamily(), "Kai");
    // The import goes through the same limits as the setter: 1.9 ends as 1.6.
    EXPECT_DOUBLE_EQ(c->fontScale(), 1.6);
    EXPECT_TRUE(c->ambientSound());
    EXPECT_FALSE(c->showsCompanionOverlay());
    EXPECT_TRUE(c->notificationsEnabled());
    EXPECT_TRUE(c->autoMinimizeOnFocusStart());
    EXPECT_TRUE(c->reduceMotion());
    // setSyncIntervalMinutes(0) is allowed, but an imported 0 leaves the current 5 alone.
    EXPECT_EQ(c->syncIntervalMinutes(), 5);
    EXPECT_EQ(store->getString(Keys::fontFamilyId), "serif");
    EXPECT_EQ(store->getString(Keys::customFontFamily), "Kai");
    EXPECT_TRUE(store->getString(Keys::customPalette).has_value());

    resetCounts();
    ImportedSettings second;
    second.language = "zh-Hans";
    second.colorSchemeId = "no-such-scheme";
    // A positive interval is applied, in contrast to the 0 of the first import.
    second.syncIntervalMinutes = 60;
    c->applyImportedSettings(second);
    EXPECT_EQ(c->language(), AppLanguage::simplifiedChinese);
    EXPECT_TRUE(c->languageChosen());
    EXPECT_EQ(c->colorSchemeId(), AppColorSchemeId::douban);
    EXPECT_EQ(c->syncIntervalMinutes(), 60);

    // Seeds without a scheme notify by themselves.
    resetCounts();
    ImportedSettings seedsOnly;
    // The seeds in force are those of the first import, so going back to the defaults is a change
    // to announce.
    seedsOnly.customPalette = AppPaletteSeeds::defaults();
    c->applyImportedSettings(seedsOnly);
    EXPECT_EQ(notifications, 1);
}

// A null store is allowed. ready() still completes, and the language stays simplified Chinese
// instead of moving to English as it does with a store. Setters keep working in memory.
TEST_F(SettingsPreferences, WithoutAPreferenceStoreEverythingKeepsItsConstructionValue) {
    SettingsController s(nullptr, clock);
    runTask(s.ready().wait());
    EXPECT_EQ(s.language(), AppLanguage::simplifiedChinese);
    s.setReduceMotion(true);
    EXPECT_TRUE(s.reduceMotion());
}

// languageChanged follows the effective language, while changed also fires when setLanguage()
// repeats the same value.
TEST_F(SettingsPreferences, TheLanguageNotifierFiresOnlyOnChange) {
    start();
    int fired = 0;
    QObject::connect(c.get(), &SettingsController::languageChanged, [&] { ++fired; });
    c->setLanguage(AppLanguage::english);  // already english (international region)
    EXPECT_EQ(fired, 0);
    c->setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_EQ(fired, 1);
}

// A refused name returns false, sets an error key and notifies once. A blank name is accepted and
// means that the localised default is shown.
TEST_F(SettingsPreferences, SupervisorName) {
    start();
    // One more than the twelve characters that loading keeps. The setter refuses such a name where
    // loading would shorten it.
    EXPECT_FALSE(c->setTobbinName(QString(13, QChar(u'名'))));
    EXPECT_EQ(c->lastErrorKey(), "tobbinNameTooLong");
    EXPECT_EQ(notifications, 1);

    resetCounts();
    EXPECT_TRUE(c->setTobbinName("  小助手  "));
    EXPECT_EQ(c->tobbinName(), "小助手");
    EXPECT_EQ(store->getString(Keys::tobbinName), "小助手");
    // The success also cleared the error key left by the refused name above.
    EXPECT_FALSE(c->lastErrorKey().has_value());
    EXPECT_EQ(tobbinNameOf(AppLocalizations::english(), *c), "小助手");

    // Refused again, just to leave an error key behind for the next call to clear.
    c->setTobbinName(QString(13, 'x'));
    resetCounts();
    EXPECT_TRUE(c->setTobbinName("小助手"));  // unchanged: only the error key is cleared
    EXPECT_FALSE(c->lastErrorKey().has_value());
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(notifications, 0);

    EXPECT_TRUE(c->setTobbinName(""));
    // With no name of its own, the supervisor takes the name from the localisation passed in, so
    // the two languages give different results.
    EXPECT_EQ(tobbinNameOf(AppLocalizations::chinese(), *c), "ZIzod");
    EXPECT_EQ(tobbinNameOf(AppLocalizations::english(), *c), "Vidu ZI Vuzaruduze");
    EXPECT_EQ(c->tobbinDisplayName("Default"), "Default");
}

// The second call finds the flag already set and neither writes nor notifies.
TEST_F(SettingsPreferences, ThePinnedListGuideIsMarkedSeenOnce) {
    start();
    c->markPinnedListWidgetGuideSeen();
    c->markPinnedListWidgetGuideSeen();
    EXPECT_EQ(store->getBool(Keys::pinnedListWidgetGuideSeen), true);
    EXPECT_EQ(writes(), 1u);
    EXPECT_EQ(notifications, 1);
}

}  // namespace settings_controller_preferences_test
