#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>
#include <optional>

// Which server an account lives on; it also picks the default language. Stored by value name.
enum class AccountRegion { international, china };

QString accountRegionName(AccountRegion region);           // "international", "china"
AccountRegion accountRegionFromStorage(QStringView word);  // anything else: international
AccountRegion toggledAccountRegion(AccountRegion region);
// The first code that is not blank decides: China when it is "zh" or starts with "zh-" (case and
// "_" ignored); no usable code gives international.
AccountRegion accountRegionFromDeviceLanguageCodes(const QStringList &codes);
// None for no or a blank code; "CN"/"CHN" (trimmed, any case) give China, any other code international.
std::optional<AccountRegion> tryAccountRegionFromStorefrontCountryCode(const std::optional<QString> &code);

// The languages of the screens, in this order wherever languages are listed.
enum class AppLanguage { simplifiedChinese, english };

AppLanguage appLanguageFromAccountRegion(AccountRegion region);
QString appLanguageLocaleCode(AppLanguage language);   // "zh", "en"
QString appLanguageStorageCode(AppLanguage language);  // "zh-Hans", "en": what "settings.language" holds
std::optional<AppLanguage> appLanguageFromStorageCode(QStringView code);
QString appLanguageLabel(AppLanguage language);  // "简体中文", "English"
