/*
 * Derives the default account region from the device languages first and the store country second.
 * A result of China settles it before the storefront is asked; otherwise a country that maps to a
 * region overrides the languages' result.
 */
#include "data/platform/device_default_region.h"

#include "data/platform/app_storefront_country.h"
#include "data/platform/device_preferred_languages.h"

QCoro::Task<AccountRegion> deviceDefaultAccountRegion(const DevicePreferredLanguages &languages,
                                                      const AppStorefrontCountry &storefront) {
    const QStringList codes = co_await languages.read();
    const AccountRegion fromLanguages = accountRegionFromDeviceLanguageCodes(codes);
    if (fromLanguages == AccountRegion::china) co_return AccountRegion::china;
    const std::optional<QString> country = co_await storefront.readCode();
    co_return tryAccountRegionFromStorefrontCountryCode(country).value_or(fromLanguages);
}
