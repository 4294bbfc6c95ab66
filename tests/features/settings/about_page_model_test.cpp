/*
 * Checks the link addresses and version line of the about page model, and the icon tap count of
 * the review card model, directly in C++ with no QML engine. Version reads go through a fixed
 * source whose coroutine runTask drives to its end, and the taps are timed by a fake clock moved
 * by hand, so the answers do not hang on the real time.
 */
#include "core/app_constants.h"
#include "core/clock.h"
#include "data/remote/package_info.h"
#include "features/settings/about_page_model.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QtTest/QSignalSpy>
#include <stdexcept>

namespace {
class FixedPackageInfo : public PackageInfoSource {
public:
    explicit FixedPackageInfo(std::optional<PackageInfo> info) : m_info(std::move(info)) {}
    // The co_return makes this a coroutine, so the throw is kept in the task and comes out where
    // the task is awaited, not at the call.
    QCoro::Task<PackageInfo> read() override {
        if (!m_info) throw std::runtime_error("no package information");
        co_return *m_info;
    }

private:
    std::optional<PackageInfo> m_info;
};
}  // namespace

TEST(AboutPageModel, LegalPagesFollowTheLanguage) {
    AboutPageModel about;
    const QString site = AppConstants::webSiteBase();
    struct Case {
        const char *language;
        // Only English gets a path prefix, whatever its case or separator ("EN_us" works like
        // "en-GB"); Chinese and an unlisted language such as "fr" both get the pages without one.
        const char *prefix;
    } cases[] = {{"en", "/en"}, {"en-GB", "/en"}, {"EN_us", "/en"}, {"zh", ""}, {"zh-Hans", ""}, {"fr", ""}};
    for (const Case &c : cases) {
        about.setLanguageCode(QString::fromLatin1(c.language));
        const QString prefix = site + QString::fromLatin1(c.prefix);
        EXPECT_EQ(about.linkUrl(QStringLiteral("terms")), prefix + QStringLiteral("/terms-of-use/")) << c.language;
        EXPECT_EQ(about.linkUrl(QStringLiteral("privacy")), prefix + QStringLiteral("/privacy-policy/")) << c.language;
        EXPECT_EQ(about.linkUrl(QStringLiteral("personalInfo")), prefix + QStringLiteral("/personal-info-list/"))
            << c.language;
        // The other links do not depend on the language.
        EXPECT_EQ(about.linkUrl(QStringLiteral("website")), site + QStringLiteral("/"));
        EXPECT_EQ(about.linkUrl(QStringLiteral("contact")), site + QStringLiteral("/support/"));
        EXPECT_EQ(about.linkUrl(QStringLiteral("pinnedWidget")), site + QStringLiteral("/help/pinned-widget/"));
        EXPECT_EQ(about.linkUrl(QStringLiteral("feedback")), site + QStringLiteral("/feedback/"));
    }
    EXPECT_EQ(about.linkUrl(QStringLiteral("nope")), QString());
}

TEST(AboutPageModel, VersionLineOrNothing) {
    AboutPageModel about;
    runTask(about.readVersion(
        std::make_shared<FixedPackageInfo>(PackageInfo{QStringLiteral("1.4.0"), QStringLiteral("27")})));
    EXPECT_EQ(about.versionText(), QStringLiteral("1.4.0 (27)"));
    // The same model reads again, so a failed read has to clear "1.4.0 (27)" rather than leave the
    // old line standing.
    runTask(about.readVersion(std::make_shared<FixedPackageInfo>(std::nullopt)));
    EXPECT_EQ(about.versionText(), QString());
}

TEST(AppReviewCardModel, FiveQuickTapsOpenTheDebugDialogOnce) {
    auto clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 10, 9));
    AppReviewCardModel card;
    card.setClock(clock);
    QSignalSpy opened(&card, &AppReviewCardModel::debugRequested);
    // Gaps in microseconds before each tap; exactly 2 s still counts as quick.
    const std::int64_t gaps[] = {0, 2'000'000, 100, 100, 2'000'001, 1, 1, 1, 1};
    QList<bool> answers;
    // Taps one to four count 1 to 4. The fifth comes 2.000001 s later and counts as 1, or it would
    // have opened the dialog; the ninth reaches 5.
    for (std::int64_t gap : gaps) {
        clock->advanceMicros(gap);
        answers.append(card.tapIcon());
    }
    // The pause restarts the count at 1, so the dialog needs five more quick taps.
    EXPECT_EQ(answers, (QList<bool>{false, false, false, false, false, false, false, false, true}));
    EXPECT_EQ(opened.count(), 1);
}
