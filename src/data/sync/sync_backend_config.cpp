/*
 * Maps an account region to its sync backend settings and turns a stored backend name back into a
 * kind. forAccountRegion() names PocketBase whatever the region; only the server address depends
 * on it.
 */
#include "data/sync/sync_backend_config.h"

#include "build_settings.h"

QString syncBackendKindName(SyncBackendKind kind) {
    return kind == SyncBackendKind::cloudbase ? QStringLiteral("cloudbase") : QStringLiteral("pocketbase");
}

SyncBackendConfig SyncBackendConfig::forAccountRegion(AccountRegion region) {
    return SyncBackendConfig{
        syncBackendKindName(SyncBackendKind::pocketbase),
        QString::fromUtf8(region == AccountRegion::china ? build_settings::kPocketBaseUrlChina
                                                         : build_settings::kPocketBaseUrlInternational),
        QString::fromUtf8(build_settings::kCloudBaseEnv),
        QStringLiteral("ap-shanghai"),
        QString(),
    };
}

SyncBackendKind SyncBackendConfig::kind() const {
    // Comparing through syncBackendKindName() keeps one spelling for writing and reading. Case
    // counts: the display name "CloudBase" would read as PocketBase.
    return kindName == syncBackendKindName(SyncBackendKind::cloudbase) ? SyncBackendKind::cloudbase
                                                                       : SyncBackendKind::pocketbase;
}

QString SyncBackendConfig::displayName() const {
    return kind() == SyncBackendKind::cloudbase ? QStringLiteral("CloudBase") : QStringLiteral("PocketBase");
}
