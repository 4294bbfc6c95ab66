/*
 * Checks the facts the app works out about its own installation: the stored device id, the logical
 * build number, the language list, the storefront country and the default account region. The id
 * tests pair a preference store with a fake clock, because the id is built from the current time
 * and then kept in the store. One of them uses an SQLite file so that it can close the store and
 * read the id back. The region test feeds the function through two subclasses with fixed answers,
 * so the language and country of the machine do not decide the result.
 */
#include "data/local/preference_store.h"
#include "data/platform/app_storefront_country.h"
#include "data/platform/device_default_region.h"
#include "data/platform/device_preferred_languages.h"
#include "data/remote/app_local_build.h"
#include "platform/device_identity/device_identity.h"
#include "support/test_support.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace device_identity_test {

using namespace Qt::StringLiterals;

namespace {
const QRegularExpression kIdPattern(u"^device_\\d+_\\d{6}$"_s);
}

TEST(DeviceIdentity, FreshIdIsStoredAndStable) {
    auto prefs = PreferenceStore::inMemory();
    // The microsecond part has only four digits, so the id shows whether it is padded: 4567 must
    // appear as 004567.
    auto clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7, 9, 5, 3, 4567));
    DeviceIdentity identity(prefs, clock);

    const QString id = runTask(identity.currentId());
    EXPECT_TRUE(kIdPattern.match(id).hasMatch()) << id.toStdString();
    EXPECT_EQ(id, u"device_%1_004567"_s.arg(clock->nowUtc().microsSinceEpoch()));
    EXPECT_EQ(prefs->getString(u"device.identity.id"_s), id);

    // Held in memory: a second call neither reads nor writes the store.
    const auto writes = prefs->writesIssued();
    // With the key gone and the clock moved on, a second look at the store would find nothing and
    // a new id would carry another time. The count was taken before this removal, so the check
    // below also relies on remove leaving it unchanged.
    prefs->remove(u"device.identity.id"_s);
    clock->advanceSeconds(10);
    EXPECT_EQ(runTask(identity.currentId()), id);
    EXPECT_EQ(runTask(identity.currentId()), id);
    EXPECT_EQ(prefs->writesIssued(), writes);
}

TEST(DeviceIdentity, StoredIdIsKeptAndEmptyTextReplaced) {
    auto prefs = PreferenceStore::inMemory();
    prefs->setString(u"device.identity.id"_s, u"device_1_000001"_s);
    EXPECT_EQ(runTask(DeviceIdentity(prefs).currentId()), u"device_1_000001"_s);

    // A present but empty value counts as no id: a new one is made and written over it.
    prefs->setString(u"device.identity.id"_s, u""_s);
    const QString fresh = runTask(DeviceIdentity(prefs).currentId());
    EXPECT_TRUE(kIdPattern.match(fresh).hasMatch());
    EXPECT_EQ(prefs->getString(u"device.identity.id"_s), fresh);
}

// First calls that overlap while the new id is being written all end with the one stored id,
// and a restart reads it back.
TEST(DeviceIdentity, OverlappingFirstCallsShareOneId) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"prefs.sqlite"_s);
    QStringList ids;
    {
        // The inner scope closes this store before the same path is opened again below.
        auto prefs = PreferenceStore::openSqlite(path);
        auto clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7));
        DeviceIdentity identity(prefs, clock);
        // A QCoro task starts running when it is called, so the five calls are under way before
        // the first one is awaited.
        std::vector<QCoro::Task<QString>> calls;
        for (int i = 0; i < 5; ++i) {
            calls.push_back(identity.currentId());
            clock->advanceMicros(1234567);  // a late caller would make a different id
        }
        for (auto &call : calls) ids.append(runTask(std::move(call)));
        EXPECT_EQ(prefs->writesIssued(), 1u);
    }
    ids.removeDuplicates();
    ASSERT_EQ(ids.size(), 1);
    EXPECT_EQ(runTask(DeviceIdentity(PreferenceStore::openSqlite(path)).currentId()), ids.first());
}

TEST(AppLocalBuild, LogicalBuildNumber) {
    using app_update_remote_store::logicalFlutterBuildNumber;
    // The values sit on both edges of the rule: 1000 to 4999 keep the remainder of 1000 (2047
    // gives 47), while 999 and 5000 stay as they are.
    const std::pair<int, int> cases[] = {{999, 999},  {1000, 0},    {1999, 999}, {2047, 47},
                                         {4999, 999}, {5000, 5000}, {12, 12}};
    for (const auto &[in, out] : cases) EXPECT_EQ(logicalFlutterBuildNumber(in), out) << in;

    EXPECT_EQ(AppLocalBuild::fromValues(u"1.2.3"_s, u"3012"_s).logicalBuildNumber, 12);
    // Text that is not wholly a number gives 0 rather than its leading digits.
    EXPECT_EQ(AppLocalBuild::fromValues(u"1.2.3"_s, u"12a"_s).buildNumber, 0);
    EXPECT_EQ(AppLocalBuild::fromValues(u"1.2.3"_s, u""_s).logicalBuildNumber, 0);

    const AppLocalBuild installed = runTask(AppLocalBuild::fromPackageInfo());
    EXPECT_FALSE(installed.version.isEmpty());
    EXPECT_EQ(installed.logicalBuildNumber, logicalFlutterBuildNumber(installed.buildNumber));
}

TEST(AppStorefrontCountry, AbsentOnTheDesktop) { EXPECT_EQ(runTask(AppStorefrontCountry().readCode()), std::nullopt); }

TEST(DevicePreferredLanguages, StartsWithTheSystemLocale) {
    const QLocale system = QLocale::system();
    const QStringList codes = runTask(DevicePreferredLanguages().read());
    ASSERT_GE(codes.size(), 3);
    EXPECT_EQ(codes[0], system.name());
    // The C locale names no real language, so the language code and the tag are compared only for
    // other locales.
    if (system.language() != QLocale::C) {
        EXPECT_EQ(codes[2], QLocale::languageToCode(system.language()));
        EXPECT_TRUE(codes[1].startsWith(codes[2] + u'-') || codes[1] == codes[2]) << codes[1].toStdString();
    }
}

namespace {
class FixedLanguages : public DevicePreferredLanguages {
public:
    explicit FixedLanguages(QStringList codes) : m_codes(std::move(codes)) {}
    QCoro::Task<QStringList> read() const override { co_return QStringList(m_codes); }

private:
    QStringList m_codes;
};

class FixedStorefront : public AppStorefrontCountry {
public:
    explicit FixedStorefront(std::optional<QString> code) : m_code(std::move(code)) {}
    QCoro::Task<std::optional<QString>> readCode() const override { co_return std::optional<QString>(m_code); }

private:
    std::optional<QString> m_code;
};
}  // namespace

TEST(DeviceDefaultRegion, LanguagesFirstThenStoreCountry) {
    // A missing country and an empty one both end as international, and " chn " shows that
    // surrounding blanks and the three-letter lower-case form are accepted.
    const struct {
        QStringList codes;
        std::optional<QString> country;
        AccountRegion expected;
    } cases[] = {
        {{u"zh_CN"_s, u"en"_s}, u"US"_s, AccountRegion::china},
        {{u"en_US"_s, u"zh"_s},
         u"CN"_s,
         AccountRegion::china},  // the store decides when the language does not say China
        {{u"en_US"_s}, u"US"_s, AccountRegion::international},
        {{u"en_US"_s}, std::nullopt, AccountRegion::international},
        {{}, u" chn "_s, AccountRegion::china},
        {{}, u""_s, AccountRegion::international},
    };
    for (const auto &c : cases) {
        // The two temporaries live until the end of this full expression, so the task can still
        // use them while runTask waits for it.
        EXPECT_EQ(runTask(deviceDefaultAccountRegion(FixedLanguages(c.codes), FixedStorefront(c.country))), c.expected)
            << c.codes.join(u',').toStdString();
    }
    // On the desktop there is no store country: the languages alone decide.
    EXPECT_EQ(runTask(deviceDefaultAccountRegion(FixedLanguages({u"zh-Hans-CN"_s}), AppStorefrontCountry())),
              AccountRegion::china);
}

}  // namespace device_identity_test
