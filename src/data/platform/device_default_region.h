#pragma once

#include "core/account_region.h"

#include <QCoro/QCoroTask>

class AppStorefrontCountry;
class DevicePreferredLanguages;

// The region for someone who has neither chosen one nor a stored session: China when the device's
// first usable language is Chinese; otherwise the store country's region when there is one; else
// international.
QCoro::Task<AccountRegion> deviceDefaultAccountRegion(const DevicePreferredLanguages &languages,
                                                      const AppStorefrontCountry &storefront);
