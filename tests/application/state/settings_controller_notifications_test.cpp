#include "settings_fixture.h"

#include "application/state/account_controller.h"
#include "data/platform/app_storefront_country.h"
#include "data/platform/device_preferred_languages.h"

#include <QCoro/QCoroTimer>
#include <QtTest/QSignalSpy>
#include <type_traits>
#include <vector>

namespace settings_controller_notifications_test {

using Keys = SettingsController::Keys;

namespace {

// The device languages, answered after a pause, so that a caller can act while loading waits.
class SlowLanguages final : public DevicePreferredLanguages {
public:
    QCoro::Task<QStringList> read() const override {
        *asked = true;
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
        co_return QStringList{QStringLiteral("en-US")};
    }
    std::shared_ptr<bool> asked = std::make_shared<bool>(false);
};

class NoStorefront final : public AppStorefrontCountry {
public:
    QCoro::Task<std::optional<QString>> readCode() const override { co_return std::nullopt; }
};

}  // namespace

using SettingsNotifications = SettingsFixture;

// One setting's change reaches the bindings of that setting only; the root's `changed()` still
// comes as before, also for a switch set to the value it has.
TEST_F(SettingsNotifications, EachPropertyHasItsOwnSignal) {
    start();
    struct Case {
        const char *signal;  // the one property signal expected
        std::function<void(SettingsController &)> change;
    };
    const QList<Case> cases = {
        {"reduceMotionChanged", [](SettingsController &s) { s.setReduceMotion(true); }},
        {"fontScaleChanged", [](SettingsController &s) { s.setFontScale(1.2); }},
        {"syncIntervalMinutesChanged", [](SettingsController &s) { s.setSyncIntervalMinutes(-3); }},
        {"tobbinNameChanged", [](SettingsController &s) { s.setTobbinName(QStringLiteral("Pip")); }},
        {"colorSchemeIdChanged", [](SettingsController &s) { s.setColorSchemeId(AppColorSchemeId::night); }},
        {"recentlyUpdatedWindowMinutesChanged", [](SettingsController &s) { s.setRecentlyUpdatedWindowMinutes(60); }},
    };
    const QMetaObject *meta = c->metaObject();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.signal);
        QHash<QByteArray, std::shared_ptr<QSignalSpy>> spies;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            if (m.methodType() == QMetaMethod::Signal && m.parameterCount() == 0)
                spies.insert(m.name(), std::make_shared<QSignalSpy>(c.get(), m));
        }
        k.change(*c);
        for (auto it = spies.cbegin(); it != spies.cend(); ++it) {
            const int expected = it.key() == k.signal || it.key() == "changed" ? 1 : 0;
            EXPECT_EQ(it.value()->count(), expected) << it.key().toStdString();
        }
    }
    EXPECT_EQ(c->syncIntervalMinutes(), 0);

    // Setting a switch to its value: the root hears of it (and the value is written), no binding does.
    QSignalSpy changed(c.get(), &SettingsController::changed);
    QSignalSpy motion(c.get(), &SettingsController::reduceMotionChanged);
    resetCounts();
    c->setReduceMotion(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(motion.count(), 0);
    EXPECT_EQ(writes(), 1u);
}

namespace {
// A value the row's normaliser does not take back to `value`: numbers land on another step or
// window, or at a bound.
template <typename T>
T another(T value) {
    if constexpr (std::is_same_v<T, bool>)
        return !value;
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(static_cast<int>(value) == 0 ? 1 : 0);
    else
        return value * 3 + 1;
}
}  // namespace

// Every row with a generated setter, a row added later included: the setter writes its key, a
// restart from the file reads the value back, and only that row's signal (with the root's
// `changed()`) fires.
TEST_F(SettingsNotifications, EveryGeneratedSetterRoundTripsAndSignalsAlone) {
    start();
    struct Row {
        const char *name;
        const QString &key;
        std::function<void(SettingsController &)> set;
        std::function<QVariant(const SettingsController &)> get;
    };
#define ROW_Set(Type, name, Name)                                                            \
    {#name, Keys::name, [](SettingsController &s) { s.set##Name(another<Type>(s.name())); }, \
     [](const SettingsController &s) { return QVariant::fromValue(s.name()); }},
#define ROW_Flag(Type, name, Name)                                    \
    {#name, Keys::name, [](SettingsController &s) { s.set##Name(); }, \
     [](const SettingsController &s) { return QVariant::fromValue(s.name()); }},
#define ROW_Change ROW_Set
#define ROW_Plain ROW_Set
#define ROW_Own(Type, name, Name)
#define ROW(kind, Type, name, Name, key, fallback, storedAs, read, stored) ROW_##kind(Type, name, Name)
    const std::vector<Row> rows = {QUILLMERE_PREFERENCES(ROW)};
#undef ROW
#undef ROW_Set
#undef ROW_Flag
#undef ROW_Change
#undef ROW_Plain
#undef ROW_Own
    ASSERT_GE(rows.size(), 20u);

    const QMetaObject *meta = c->metaObject();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(store->containsKey(row.key));
        QHash<QByteArray, std::shared_ptr<QSignalSpy>> spies;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            if (m.methodType() == QMetaMethod::Signal && m.parameterCount() == 0)
                spies.insert(m.name(), std::make_shared<QSignalSpy>(c.get(), m));
        }
        const QVariant before = row.get(*c);
        row.set(*c);
        const QVariant after = row.get(*c);
        EXPECT_NE(after, before);
        const QByteArray own = QByteArray(row.name) + "Changed";
        ASSERT_TRUE(spies.contains(own));
        for (auto it = spies.cbegin(); it != spies.cend(); ++it) {
            const int expected = it.key() == own || it.key() == "changed" ? 1 : 0;
            EXPECT_EQ(it.value()->count(), expected) << it.key().toStdString();
        }
        EXPECT_TRUE(store->containsKey(row.key));
        store->flushBlocking();
        SettingsController again(PreferenceStore::openSqlite(dir.filePath("preferences.sqlite")), clock);
        runTask(again.ready().wait());
        EXPECT_EQ(row.get(again), after);
    }
}

// What the user sets while loading is still running is newer than what loading read.
TEST_F(SettingsNotifications, LoadingKeepsWhatWasSetMeanwhile) {
    store->setBool(Keys::workerSetupPromptAnswered, true);
    store->setBool(Keys::reduceMotion, true);
    // Loading waits for the account's region, which waits for the device's languages.
    AccountController account(store, clock);
    SettingsController s(store, clock);
    s.followAccountRegion(&account);
    auto languages = std::make_shared<SlowLanguages>();
    account.setRegionSources(languages, std::make_shared<NoStorefront>());
    ASSERT_TRUE(waitUntil([&] { return *languages->asked; }));
    ASSERT_FALSE(s.isReady());

    s.setLanguage(AppLanguage::simplifiedChinese);
    account.setAccountRegion(AccountRegion::china);
    // Delegating without a worker asks the set-up question again, for this run only.
    s.setTobbinUsagePreference(TobbinUsagePreference::delegate);
    s.setReduceMotion(false);

    runTask(s.ready().wait());
    EXPECT_EQ(s.language(), AppLanguage::simplifiedChinese);
    EXPECT_TRUE(s.languageChosen());
    EXPECT_EQ(account.accountRegion(), AccountRegion::china);
    EXPECT_FALSE(s.workerSetupPromptAnswered());
    EXPECT_FALSE(s.reduceMotion());
    EXPECT_EQ(s.tobbinUsagePreference(), TobbinUsagePreference::delegate);

    // Before loading has even started: the run-only answer is not overwritten by the stored one.
    store->setBool(Keys::workerSetupPromptAnswered, true);
    SettingsController early(store, clock);
    early.setTobbinUsagePreference(TobbinUsagePreference::delegate);
    runTask(early.ready().wait());
    EXPECT_FALSE(early.workerSetupPromptAnswered());
    EXPECT_EQ(store->getBool(Keys::workerSetupPromptAnswered), true);
}

// The custom palette is stored whole under one key: an edit before loading starts or while it
// runs must build on what is stored, and loading must not put the stored value back over it.
TEST_F(SettingsNotifications, LoadingKeepsACustomPaletteEditedMeanwhile) {
    const AppPaletteSeeds seeds{AppColor::fromArgb32(0xFF101010), AppColor::fromArgb32(0xFF202020),
                                AppColor::fromArgb32(0xFF303030), AppColor::fromArgb32(0xFF404040)};

    struct Case {
        const char *name;
        std::function<void(SettingsController &)> edit;
        std::function<void(const SettingsController &)> check;
    };
    const QList<Case> cases = {
        {"a custom palette", [&](SettingsController &s) { s.applyCustomPalette(seeds); },
         [&](const SettingsController &s) {
             EXPECT_EQ(s.customPalette(), seeds);
             EXPECT_EQ(s.colorSchemeId(), AppColorSchemeId::custom);
         }},
    };
    for (const bool whileRunning : {false, true}) {
        for (const Case &k : cases) {
            SCOPED_TRACE(std::string(k.name) + (whileRunning ? " (while loading runs)" : " (before loading)"));
            store->remove(Keys::customPalette);
            store->remove(Keys::colorSchemeId);
            AccountController account(store, clock);
            SettingsController s(store, clock);
            s.followAccountRegion(&account);
            auto languages = std::make_shared<SlowLanguages>();
            account.setRegionSources(languages, std::make_shared<NoStorefront>());
            if (whileRunning) {
                ASSERT_TRUE(waitUntil([&] { return *languages->asked; }));
                ASSERT_FALSE(s.isReady());
            }
            k.edit(s);
            runTask(s.ready().wait());
            k.check(s);
            // What a restart reads.
            SettingsController again(store, clock);
            runTask(again.ready().wait());
            k.check(again);
        }
    }
}

}  // namespace settings_controller_notifications_test
