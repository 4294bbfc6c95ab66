/*
 * Answers that no store country is known, without ever suspending.
 */
#include "data/platform/app_storefront_country.h"

QCoro::Task<std::optional<QString>> AppStorefrontCountry::readCode() const { co_return std::nullopt; }
