#pragma once

#include <QtCore/QString>
#include <QCoro/QCoroTask>

// The installed build, as the about page's update card compares it with the newest one.
struct AppLocalBuild {
    QString version;             // "1.0.0"
    int buildNumber = 0;         // 0 when the build number is not a decimal integer
    int logicalBuildNumber = 0;  // the build number without a thousands offset of 1000 to 4000

    static QCoro::Task<AppLocalBuild> fromPackageInfo();
    static AppLocalBuild fromValues(const QString &version, const QString &buildNumberText);
};

namespace app_update_remote_store {
// 2047 gives 47; below 1000 and from 5000 on, the number is returned unchanged.
int logicalFlutterBuildNumber(int buildNumber);
}
