#pragma once

#include "core/account_region.h"

#include <QtCore/QString>

enum class SyncBackendKind { pocketbase, cloudbase };
QString syncBackendKindName(SyncBackendKind kind);  // "pocketbase", "cloudbase"

// Which cloud backend an account region uses and where it is. A value made on demand.
struct SyncBackendConfig {
    QString kindName;
    QString serverAddress;  // the region's PocketBase server
    QString cloudBaseEnvironmentId;
    QString cloudBaseRegion;
    QString cloudBaseExtra;  // a third environment field, empty in every configuration

    static SyncBackendConfig forAccountRegion(AccountRegion region);

    // The kind whose name equals kindName; PocketBase when none does.
    SyncBackendKind kind() const;
    QString displayName() const;
    bool isConfigured() const { return !serverAddress.isEmpty(); }

    friend bool operator==(const SyncBackendConfig &, const SyncBackendConfig &) = default;
};
