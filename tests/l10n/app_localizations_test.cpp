/*
 * Checks the Chinese and English UI texts at three levels: the raw tables, the AppLocalizations
 * objects that choose a language and fill texts, and the LocalizationState singleton that applies
 * a language to the running application. The table test compares keys and looks for blanks, while
 * the later ones pin exact strings, so rewording a pinned text means changing its expectation too.
 * Most tests only read, but the last switches process-wide state and depends on the order of its
 * switches.
 */
#include "core/app_error.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "l10n/text_table.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

namespace app_localizations_test {

// Comparing sets ignores the order of the keys. The loop walks only the Chinese keys, so a key
// found only in English shows up in the set comparison alone. Trimming makes a text of nothing but
// spaces count as empty.
TEST(AppLocalizations, BothLanguagesHoldTheSameTexts) {
    const auto zhKeys = l10n::chineseTexts().keys();
    const auto enKeys = l10n::englishTexts().keys();
    EXPECT_EQ(QSet<QString>(zhKeys.begin(), zhKeys.end()), QSet<QString>(enKeys.begin(), enKeys.end()));
    for (const QString &key : zhKeys) {
        EXPECT_FALSE(l10n::chineseTexts().value(key).trimmed().isEmpty()) << key.toStdString();
        EXPECT_FALSE(l10n::englishTexts().value(key).trimmed().isEmpty()) << key.toStdString();
    }
}

TEST(AppLocalizations, LoadsChineseAndEnglishWhateverTheRegion) {
    EXPECT_TRUE(AppLocalizations::load(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan))
                    .isChinese());
    EXPECT_TRUE(AppLocalizations::load(QLocale(QStringLiteral("zh_CN"))).isChinese());
    EXPECT_EQ(AppLocalizations::load(QLocale(QStringLiteral("en_GB"))).localeName(), QStringLiteral("en"));
    EXPECT_TRUE(AppLocalizations::isSupported(QLocale(QStringLiteral("en_US"))));
    EXPECT_FALSE(AppLocalizations::isSupported(QLocale(QStringLiteral("fr_FR"))));
    // A try block, not just a check that something throws, because the message must also name the
    // rejected locale. FAIL() leaves the test at once, so the checks below run only after the
    // expected ArgumentError.
    try {
        AppLocalizations::load(QLocale(QStringLiteral("fr_FR")));
        FAIL() << "French loaded";
    } catch (const ArgumentError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("fr_FR"))) << e.message().toStdString();
    }
    // Lookup by code accepts a script suffix, and an empty code gives Chinese instead of an error.
    EXPECT_TRUE(AppLocalizations::forLanguageCode(QStringLiteral("zh-Hans")).isChinese());
    EXPECT_FALSE(AppLocalizations::forLanguageCode(QStringLiteral("en")).isChinese());
    EXPECT_TRUE(AppLocalizations::forLanguageCode(QString()).isChinese());
}

TEST(AppLocalizations, MembersFillTheirNamesAndTitles) {
    const auto &zh = AppLocalizations::chinese();
    const auto &en = AppLocalizations::english();
    // The default name goes back in as the argument, so these strings pin both the name and the
    // pattern around it.
    EXPECT_EQ(zh.homeTobbinList(zh.tobbinDefaultName()), QStringLiteral("ZIzod的待办"));
    EXPECT_EQ(en.homeTobbinList(en.tobbinDefaultName()), QStringLiteral("Vidu ZI Vuzaruduze Todos"));
    EXPECT_EQ(en.homeTobbinList(QStringLiteral("Pip")), QStringLiteral("Pip Todos"));
    // Chinese shares one wording here, while English needs a plural for the channel and a singular
    // for the ticker.
    EXPECT_EQ(zh.reminderChannelName(), zh.reminderTicker());
    EXPECT_EQ(en.reminderChannelName(), QStringLiteral("Todo alarms"));
    EXPECT_EQ(en.reminderTicker(), QStringLiteral("Todo alarm"));
    EXPECT_EQ(en.tobbinResultChannelDescription(QStringLiteral("Pip")),
              QStringLiteral("Notifications when Pip finishes, fails or needs you"));
    EXPECT_EQ(zh.tobbinResultNotificationDoneBody(QStringLiteral("写周报")),
              QStringLiteral("「写周报」跑完了，回去看一眼结果。"));
    EXPECT_EQ(en.tobbinResultNotificationFailedBody(QStringLiteral("Report")),
              QStringLiteral("\"Report\" did not finish — check the report."));
    EXPECT_EQ(zh.todoCompletedTip(QStringLiteral("A")), QStringLiteral("【A】这件事告一段落了。"));
    EXPECT_EQ(en.errorTobbinQueueNeedHandOff(QStringLiteral("Pip")), QStringLiteral("Hand this todo to Pip first."));
    EXPECT_EQ(zh.errorTobbinQueueNeedSignIn(QStringLiteral("Pip")),
              QStringLiteral("请先登录同步账户，登录后即可交给Pip。"));
    // A title that itself looks like a placeholder is not expanded again.
    EXPECT_EQ(en.todoCompletedTip(QStringLiteral("{name} {title}")),
              QStringLiteral("\"{name} {title}\" is wrapped up."));
    // An unknown key comes back as itself rather than as an empty string.
    EXPECT_EQ(en.text(QStringLiteral("noSuchText")), QStringLiteral("noSuchText"));
    // The argument order is Chinese first, then English.
    EXPECT_EQ(zh.pick(QStringLiteral("中"), QStringLiteral("en")), QStringLiteral("中"));
    EXPECT_EQ(en.pick(QStringLiteral("中"), QStringLiteral("en")), QStringLiteral("en"));
}

TEST(AppLocalizations, FillPlaceholdersLeavesUnknownOnesAndLoneBraces) {
    const QHash<QString, QString> args = {{QStringLiteral("a"), QStringLiteral("1")}};
    // Both {a} become 1, while {b} has no argument and keeps its braces.
    EXPECT_EQ(fillPlaceholders(QStringLiteral("{a}-{b}-{a}"), args), QStringLiteral("1-{b}-1"));
    EXPECT_EQ(fillPlaceholders(QStringLiteral("x { y"), args), QStringLiteral("x { y"));
    EXPECT_EQ(fillPlaceholders(QStringLiteral("}{a}{"), args), QStringLiteral("}1{"));
}

}  // namespace app_localizations_test

// Qt's own dialogs speak the UI language: its translations are loaded with Chinese and dropped
// with English.
TEST(LocalizationState, QtsOwnDialogTextsFollowTheUiLanguage) {
    // A lambda, so that each call translates afresh under the language set just before it. With no
    // matching translation Qt returns the source text, which is what English expects.
    const auto lookIn = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    EXPECT_EQ(lookIn(), QStringLiteral("Look in:"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    EXPECT_EQ(lookIn(), QStringLiteral("查找范围："));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("打印"));
    LocalizationState::instance()->setLocalizations(AppLocalizations::english());
    EXPECT_EQ(lookIn(), QStringLiteral("Look in:"));
    // The singleton outlives this test, so Chinese is left in place for whatever runs next in the
    // process.
    LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
}
