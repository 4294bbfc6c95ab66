/*
 * Pins exact results of small lookups and calculations: list ids, page and document addresses,
 * stored names, account region, app language, the wait between code sends, and layout widths. Each
 * test passes literal inputs and compares the returned value, so the tests share no state and can
 * run in any order. Much of the weight lies on input that does not match: some functions fall back
 * to a default, others return nullopt so that the caller can tell. The cooldown takes the current
 * time as an argument, which keeps its cases independent of the real clock.
 */
#include "core/account_region.h"
#include "core/app_constants.h"
#include "core/layout_breakpoints.h"
#include "core/otp_send_cooldown.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(AppConstants, PinnedSmartListIdsMatchExactly) {
    EXPECT_TRUE(AppConstants::isPinnedSmartListId(u"smart_list:today"));
    EXPECT_TRUE(AppConstants::isPinnedSmartListId(u"smart_list:tobbin"));
    EXPECT_TRUE(AppConstants::isPinnedSmartListId(u"smart_list:important"));
    // Near misses: wrong case, missing prefix, empty text, and the right prefix with another id. A
    // looser comparison or a prefix check would let one of them through.
    for (const char16_t *id : {u"SMART_LIST:TODAY", u"today", u"", u"smart_list:recent"})
        EXPECT_FALSE(AppConstants::isPinnedSmartListId(QStringView(id))) << QString::fromUtf16(id).toStdString();
}

TEST(AppConstants, LegalLanguageCodeAndPages) {
    // Case is ignored and the language part may end at a hyphen, an underscore or the end of the
    // text.
    for (const char16_t *tag : {u"en", u"EN", u"En-GB", u"en_us"})
        EXPECT_EQ(AppConstants::legalLanguageCode(QStringView(tag)), u"en"_s) << QString::fromUtf16(tag).toStdString();
    // Whatever is not English gets "zh", even French and empty text. "eng" guards against testing
    // only the first two letters.
    for (const char16_t *tag : {u"zh-Hans-CN", u"fr-FR", u"", u"eng"})
        EXPECT_EQ(AppConstants::legalLanguageCode(QStringView(tag)), u"zh"_s) << QString::fromUtf16(tag).toStdString();

    const QString site = AppConstants::webSiteBase();
    // The paths appended below begin with a slash, so one at the end of the base would be doubled.
    EXPECT_FALSE(site.endsWith(u'/'));
    EXPECT_EQ(AppConstants::aboutPrivacyUrlFor(u"en-US"), site + u"/en/privacy-policy/"_s);
    EXPECT_EQ(AppConstants::aboutTermsUrlFor(u"fr"), site + u"/terms-of-use/"_s);
    EXPECT_EQ(AppConstants::aboutPersonalInfoListUrlFor(u"zh"), site + u"/personal-info-list/"_s);
}

TEST(AppConstants, DocumentUrlsSelectEnglishOnlyForExactCode) {
    const QString base = AppConstants::downloadBase() + u"/CDN/Android/Release/2.3"_s;
    EXPECT_EQ(AppConstants::publicTodoLibraryUrlFor(u"en"), base + u"/todo_library.en.json"_s);
    // Stricter than the legal pages above: a regional tag such as "en-US" selects the Chinese
    // document here, so callers must pass the bare code.
    EXPECT_EQ(AppConstants::publicTodoLibraryUrlFor(u"en-US"), base + u"/todo_library.zh.json"_s);
    EXPECT_EQ(AppConstants::tobbinMutteringsUrlFor(u"zh"), base + u"/tobbin_mutterings.zh.json"_s);
    EXPECT_EQ(AppConstants::tobbinMutteringsUrlFor(u"en"), base + u"/tobbin_mutterings.en.json"_s);
}

TEST(AppConstants, StoredEnumerationsFallBack) {
    EXPECT_EQ(homeListsLayoutModeFromStorage(u"grid"), HomeListsLayoutMode::grid);
    // Stored names are case-sensitive, and an unknown one yields the default instead of an error.
    EXPECT_EQ(homeListsLayoutModeFromStorage(u"Grid"), HomeListsLayoutMode::list);
    EXPECT_EQ(homeListsGridSizeFromStorage(u"large"), HomeListsGridSize::large);
    EXPECT_EQ(homeListsGridSizeFromStorage(u""), HomeListsGridSize::medium);
    EXPECT_EQ(homeListsGridSizeName(HomeListsGridSize::small), u"small");
    EXPECT_EQ(homeListsLayoutModeName(HomeListsLayoutMode::grid), u"grid");
}

TEST(AccountRegion, StorageAndToggle) {
    EXPECT_EQ(accountRegionFromStorage(u"china"), AccountRegion::china);
    EXPECT_EQ(accountRegionFromStorage(u"China"), AccountRegion::international);
    EXPECT_EQ(accountRegionFromStorage(u""), AccountRegion::international);
    EXPECT_EQ(accountRegionName(AccountRegion::international), u"international");
    EXPECT_EQ(toggledAccountRegion(AccountRegion::china), AccountRegion::international);
    EXPECT_EQ(toggledAccountRegion(AccountRegion::international), AccountRegion::china);
}

TEST(AccountRegion, FromDeviceLanguageCodes) {
    struct Case {
        QStringList codes;
        AccountRegion expected;
    };
    // "zh" must be a whole language part: "zh_" still counts though nothing follows the separator,
    // while "zhx" does not. With no usable code the result is international.
    const Case cases[] = {
        {{u"  "_s, u"zh_CN"_s}, AccountRegion::china},               // blank code skipped
        {{u"en-US"_s, u"zh-Hans"_s}, AccountRegion::international},  // only the first usable code counts
        {{u"ZH-Hant-TW"_s}, AccountRegion::china},
        {{u"zh"_s}, AccountRegion::china},
        {{u"zhx"_s}, AccountRegion::international},
        {{u"zh_"_s}, AccountRegion::china},
        {{}, AccountRegion::international},
        {{u""_s, u" "_s}, AccountRegion::international},
    };
    for (const auto &c : cases)
        EXPECT_EQ(accountRegionFromDeviceLanguageCodes(c.codes), c.expected) << c.codes.join(u'|').toStdString();
}

TEST(AccountRegion, FromStorefrontCountryCode) {
    EXPECT_EQ(tryAccountRegionFromStorefrontCountryCode(u" cn "_s), AccountRegion::china);
    EXPECT_EQ(tryAccountRegionFromStorefrontCountryCode(u"CHN"_s), AccountRegion::china);
    EXPECT_EQ(tryAccountRegionFromStorefrontCountryCode(u"US"_s), AccountRegion::international);
    // Blank or absent codes give nullopt, not international, so "no answer" stays distinct from a
    // real foreign storefront.
    EXPECT_EQ(tryAccountRegionFromStorefrontCountryCode(u""_s), std::nullopt);
    EXPECT_EQ(tryAccountRegionFromStorefrontCountryCode(u"  "_s), std::nullopt);
    EXPECT_EQ(tryAccountRegionFromStorefrontCountryCode(std::nullopt), std::nullopt);
}

TEST(AppLanguage, FromRegionAndStoredCodes) {
    EXPECT_EQ(appLanguageFromAccountRegion(AccountRegion::china), AppLanguage::simplifiedChinese);
    EXPECT_EQ(appLanguageFromAccountRegion(AccountRegion::international), AppLanguage::english);
    EXPECT_EQ(appLanguageLocaleCode(AppLanguage::simplifiedChinese), u"zh");
    EXPECT_EQ(appLanguageStorageCode(AppLanguage::simplifiedChinese), u"zh-Hans");
    EXPECT_EQ(appLanguageFromStorageCode(u"en"), AppLanguage::english);
    // The locale code "zh" is not a storage code; only the "zh-Hans" spelling is written, so the
    // two must not be swapped.
    EXPECT_EQ(appLanguageFromStorageCode(u"zh"), std::nullopt);
    EXPECT_EQ(appLanguageLabel(AppLanguage::simplifiedChinese), u"简体中文");
}

TEST(OtpSendCooldown, RemainingSecondsRoundUp) {
    const Instant now = Instant::fromUtcFields(2025, 3, 7, 9, 5, 3, 42000);
    EXPECT_EQ(OtpSendCooldown::remainingSeconds(std::nullopt, now), 0);
    // Of a 60-second wait, 59.5 s have passed; the 0.5 s left rounds up to 1, so zero appears only
    // once the wait is over.
    EXPECT_EQ(OtpSendCooldown::remainingSeconds(now.addMicros(-59'500'000), now), 1);
    EXPECT_EQ(OtpSendCooldown::remainingSeconds(now.addMicros(-200'000), now), 60);
    EXPECT_EQ(OtpSendCooldown::remainingSeconds(now.addSeconds(-60), now), 0);
    EXPECT_EQ(OtpSendCooldown::remainingSeconds(now.addSeconds(-600), now), 0);
    // Both times are cut to whole milliseconds first: 59.999001 s ago counts as 60 s ago.
    EXPECT_EQ(OtpSendCooldown::remainingSeconds(now.addMicros(-59'999'001), now), 0);
    // A local and a UTC stamp of the same instant count the same.
    EXPECT_EQ(OtpSendCooldown::remainingSeconds(now.addSeconds(-30).toLocal(), now), 30);
}

TEST(LayoutBreakpoints, SplitLayoutAndPaneWidth) {
    using namespace layout_breakpoints;
    EXPECT_FALSE(useListDetailSplitLayout(599));
    EXPECT_TRUE(useListDetailSplitLayout(600));
    // 38% of 600 is 228, which is raised, but only to 280, leaving 320 for the other pane.
    EXPECT_DOUBLE_EQ(listDetailLeftPaneWidth(600), 280);
    // 38% of 1200 is 456, capped at 380; the next case adds its second argument after the cap, 380
    // + 20.
    EXPECT_DOUBLE_EQ(listDetailLeftPaneWidth(1200), 380);
    EXPECT_DOUBLE_EQ(listDetailLeftPaneWidth(1200, 20), 400);
    EXPECT_DOUBLE_EQ(listDetailLeftPaneWidth(100), 0);  // never negative
    // Larger text widens the pane's bounds, within what the todo pane keeps.
    EXPECT_DOUBLE_EQ(listDetailLeftPaneWidth(1400, 0, 1.6), 0.38 * 1400);
    // 38% of 1100 is 418, below the lower bound scaled by the text size, 300 × 1.6 = 480.
    EXPECT_DOUBLE_EQ(listDetailLeftPaneWidth(1100, 0, 1.6), 480);
    // The scaled bound of 480 would leave too little beside it, so the width stops at 700 − 320 =
    // 380.
    EXPECT_DOUBLE_EQ(listDetailLeftPaneWidth(700, 0, 1.6), 380);
    // Text smaller than normal does not shrink the cap.
    EXPECT_DOUBLE_EQ(listDetailLeftPaneWidth(1200, 0, 0.8), 380);
    // Content is held to 720 and centred: (1000 − 720) / 2 = 140. At 700 nothing is left to share,
    // so the sides keep a minimum of 16.
    EXPECT_DOUBLE_EQ(widePageContentPadding(1000).left(), 140);
    EXPECT_DOUBLE_EQ(widePageContentPadding(1000).right(), 140);
    EXPECT_DOUBLE_EQ(widePageContentPadding(700, 8).left(), 16);
    EXPECT_DOUBLE_EQ(widePageContentPadding(700, 8).top(), 8);
    // In landscape a top inset of 44 drops to 24 while 36 stays whole, so this is no plain cap at
    // 24. Portrait keeps its 44.
    EXPECT_DOUBLE_EQ(landscapeAwarePadding(QSizeF(900, 400), QMarginsF(0, 44, 0, 0)).top(), 24);
    EXPECT_DOUBLE_EQ(landscapeAwarePadding(QSizeF(900, 400), QMarginsF(0, 36, 0, 0)).top(), 36);
    EXPECT_DOUBLE_EQ(landscapeAwarePadding(QSizeF(400, 900), QMarginsF(0, 44, 0, 0)).top(), 44);
}
