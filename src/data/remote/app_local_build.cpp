/*
 * Builds an AppLocalBuild from the package's version and build number text.
 */
#include "data/remote/app_local_build.h"

#include "data/remote/package_info.h"

namespace app_update_remote_store {
int logicalFlutterBuildNumber(int buildNumber) {
    for (int k = 1; k <= 4; ++k) {
        // Each k covers one block of a thousand: 2047 misses 1000 to 1999, then matches k = 2 and
        // gives 47. 4999 gives 999, and 5000 matches no block.
        if (buildNumber >= k * 1000 && buildNumber < k * 1000 + 1000) return buildNumber - k * 1000;
    }
    return buildNumber;
}
}  // namespace app_update_remote_store

AppLocalBuild AppLocalBuild::fromValues(const QString &version, const QString &buildNumberText) {
    bool ok = false;
    int number = buildNumberText.toInt(&ok, 10);
    if (!ok) number = 0;
    return AppLocalBuild{version, number, app_update_remote_store::logicalFlutterBuildNumber(number)};
}

QCoro::Task<AppLocalBuild> AppLocalBuild::fromPackageInfo() {
    const PackageInfo info = BuildPackageInfoSource::current();
    co_return fromValues(info.version, info.buildNumber);
}
