#include "data/remote/app_local_build.h"

#include "build_settings.h"

namespace app_update_remote_store {
int logicalFlutterBuildNumber(int buildNumber) {
    for (int k = 1; k <= 4; ++k) {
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
    co_return fromValues(QString::fromUtf8(build_settings::kAppVersion), QString::fromUtf8(build_settings::kBuildNumber));
}
