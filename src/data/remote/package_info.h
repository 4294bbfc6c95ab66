#pragma once

#include <QtCore/QString>
#include <QCoro/QCoroTask>

// The installed application's version and build number, as the platform reports them.
struct PackageInfo {
    QString version;      // "1.0.0"
    QString buildNumber;  // decimal text as packaged; readers parse it themselves
};

class PackageInfoSource {
public:
    virtual ~PackageInfoSource() = default;
    virtual QCoro::Task<PackageInfo> read() = 0;
};

// The values this build was made with (build settings).
class BuildPackageInfoSource final : public PackageInfoSource {
public:
    QCoro::Task<PackageInfo> read() override;
    static PackageInfo current();
};
