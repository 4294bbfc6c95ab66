/*
 * Serves the version and build number from the build settings as a PackageInfo, directly or
 * through a coroutine.
 */
#include "data/remote/package_info.h"

#include "build_settings.h"

PackageInfo BuildPackageInfoSource::current() {
    return PackageInfo{QString::fromUtf8(build_settings::kAppVersion), QString::fromUtf8(build_settings::kBuildNumber)};
}

QCoro::Task<PackageInfo> BuildPackageInfoSource::read() { co_return current(); }
