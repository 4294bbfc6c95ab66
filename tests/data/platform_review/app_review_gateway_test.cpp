/*
 * Checks that on the desktop the review gateway reports itself unavailable and turns failed
 * requests into log lines, and that package information matches the build settings.
 */
#include "data/platform_review/app_review_gateway.h"
#include "data/remote/package_info.h"
#include "core/app_error.h"
#include "support/debug_log_catcher.h"
#include "support/test_support.h"

#include "build_settings.h"

TEST(InAppReviewGateway, OnTheDesktopNothingIsAvailableAndFailuresAreOnlyLogged) {
    InAppReviewGateway gateway;
    EXPECT_FALSE(runTask(gateway.isAvailable()));

    DebugLogCatcher log;
    runTask(gateway.requestReview());
    runTask(gateway.openStoreListing());
    // Both calls above must finish without throwing; the failure shows only as one log line each.
    EXPECT_EQ(log.countStartingWith(QStringLiteral("AppReviewGateway.requestReview failed: ")), 1);
    EXPECT_EQ(log.countStartingWith(QStringLiteral("AppReviewGateway.openStoreListing failed: ")), 1);
}

TEST(PackageInfo, ComesFromTheBuildSettings) {
    BuildPackageInfoSource source;
    const PackageInfo info = runTask(source.read());
    EXPECT_EQ(info.version, QString::fromUtf8(build_settings::kAppVersion));
    EXPECT_EQ(info.buildNumber, QString::fromUtf8(build_settings::kBuildNumber));
    // Without this, an empty version on both sides would pass the comparison above.
    EXPECT_FALSE(info.version.isEmpty());
}
