/*
 * Turns account regions and app languages into the words they are stored or shown as, and guesses
 * a region from device languages or a storefront country. The functions are pure and share no
 * state. Unknown region words fall back to international, while an unknown language code or a
 * blank storefront code gives no value, which leaves the choice to the caller.
 */
#include "core/account_region.h"

QString accountRegionName(AccountRegion region) {
    return region == AccountRegion::china ? QStringLiteral("china") : QStringLiteral("international");
}

AccountRegion accountRegionFromStorage(QStringView word) {
    return word == QLatin1String("china") ? AccountRegion::china : AccountRegion::international;
}

AccountRegion toggledAccountRegion(AccountRegion region) {
    return region == AccountRegion::china ? AccountRegion::international : AccountRegion::china;
}

AccountRegion accountRegionFromDeviceLanguageCodes(const QStringList &codes) {
    for (const QString &code : codes) {
        const QString trimmed = code.trimmed();
        if (trimmed.isEmpty()) continue;
        // "zh_CN" becomes "zh-cn" here, so the two tests below cover both separators and any case.
        const QString normalized = trimmed.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        // The hyphen is part of the prefix, so a longer code such as "zho" does not count as
        // Chinese.
        return normalized == QLatin1String("zh") || normalized.startsWith(QLatin1String("zh-"))
                   ? AccountRegion::china
                   : AccountRegion::international;
    }
    return AccountRegion::international;
}

std::optional<AccountRegion> tryAccountRegionFromStorefrontCountryCode(const std::optional<QString> &code) {
    if (!code) return std::nullopt;
    const QString normalized = code->trimmed().toUpper();
    if (normalized.isEmpty()) return std::nullopt;
    return normalized == QLatin1String("CHN") || normalized == QLatin1String("CN") ? AccountRegion::china
                                                                                   : AccountRegion::international;
}

AppLanguage appLanguageFromAccountRegion(AccountRegion region) {
    return region == AccountRegion::china ? AppLanguage::simplifiedChinese : AppLanguage::english;
}

QString appLanguageLocaleCode(AppLanguage language) {
    return language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh");
}

QString appLanguageStorageCode(AppLanguage language) {
    return language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh-Hans");
}

// Matched exactly and by case: the locale code "zh" is not a storage code and gives none, as does
// "EN".
std::optional<AppLanguage> appLanguageFromStorageCode(QStringView code) {
    if (code == QLatin1String("en")) return AppLanguage::english;
    if (code == QLatin1String("zh-Hans")) return AppLanguage::simplifiedChinese;
    return std::nullopt;
}

QString appLanguageLabel(AppLanguage language) {
    return language == AppLanguage::english ? QStringLiteral("English") : QStringLiteral("简体中文");
}
