/*
 * Holds the ids of the pinnable smart lists, builds the addresses of the legal pages and the
 * downloadable documents, and turns the home screen's layout choices into stored words and back.
 * Addresses start from the build settings, stripped of trailing slashes, and then take a path that
 * brings its own leading slash. Legal pages go by the language part of a tag, documents by the
 * whole code, so "en-US" gets the English legal page but the Chinese document.
 */
#include "core/app_constants.h"

#include "build_settings.h"

const QString AppConstants::tobbinSmartListId = QStringLiteral("smart_list:tobbin");
const QString AppConstants::todaySmartListId = QStringLiteral("smart_list:today");
const QString AppConstants::importantSmartListId = QStringLiteral("smart_list:important");

namespace {
// Strips every trailing slash, not just one, since the paths added later begin with a slash. Empty
// text stays empty.
QString withoutTrailingSlash(QString s) {
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

QString legalPage(QStringView languageTag, QLatin1StringView path) {
    const QString prefix =
        AppConstants::legalLanguageCode(languageTag) == QLatin1String("en") ? QStringLiteral("/en") : QString();
    return AppConstants::webSiteBase() + prefix + path;
}

QString documentUrl(QLatin1StringView stem, QStringView languageCode) {
    const QLatin1StringView language =
        languageCode == QLatin1String("en") ? QLatin1StringView("en") : QLatin1StringView("zh");
    return AppConstants::downloadBase() + QLatin1String("/CDN/Android/Release/2.3/") + stem + QLatin1Char('.') +
           language + QLatin1String(".json");
}
}  // namespace

bool AppConstants::isPinnedSmartListId(QStringView id) {
    return id == tobbinSmartListId || id == todaySmartListId || id == importantSmartListId;
}

QString AppConstants::legalLanguageCode(QStringView languageTag) {
    // Finds the end of the language part: "en_US" stops at 2 and compares as "en". A tag without a
    // separator is compared whole, and an empty one ends up as "zh".
    qsizetype end = 0;
    while (end < languageTag.size() && languageTag[end] != QLatin1Char('-') && languageTag[end] != QLatin1Char('_'))
        ++end;
    return languageTag.first(end).compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? QStringLiteral("en")
                                                                                         : QStringLiteral("zh");
}

QString AppConstants::aboutPrivacyUrlFor(QStringView languageTag) {
    return legalPage(languageTag, QLatin1StringView("/privacy-policy/"));
}

QString AppConstants::aboutTermsUrlFor(QStringView languageTag) {
    return legalPage(languageTag, QLatin1StringView("/terms-of-use/"));
}

QString AppConstants::aboutPersonalInfoListUrlFor(QStringView languageTag) {
    return legalPage(languageTag, QLatin1StringView("/personal-info-list/"));
}

QString AppConstants::publicTodoLibraryUrlFor(QStringView languageCode) {
    return documentUrl(QLatin1StringView("todo_library"), languageCode);
}

QString AppConstants::tobbinMutteringsUrlFor(QStringView languageCode) {
    return documentUrl(QLatin1StringView("tobbin_mutterings"), languageCode);
}

QString AppConstants::webSiteBase() { return withoutTrailingSlash(QString::fromUtf8(build_settings::kWebSite)); }
QString AppConstants::downloadBase() { return withoutTrailingSlash(QString::fromUtf8(build_settings::kDownloadBase)); }

QString homeListsLayoutModeName(HomeListsLayoutMode mode) {
    return mode == HomeListsLayoutMode::grid ? QStringLiteral("grid") : QStringLiteral("list");
}

HomeListsLayoutMode homeListsLayoutModeFromStorage(QStringView word) {
    return word == QLatin1String("grid") ? HomeListsLayoutMode::grid : HomeListsLayoutMode::list;
}

QString homeListsGridSizeName(HomeListsGridSize size) {
    switch (size) {
    case HomeListsGridSize::small: return QStringLiteral("small");
    case HomeListsGridSize::medium: return QStringLiteral("medium");
    case HomeListsGridSize::large: return QStringLiteral("large");
    }
    // Reached only by a value outside the enumeration; the same default as for an unknown stored
    // word.
    return QStringLiteral("medium");
}

HomeListsGridSize homeListsGridSizeFromStorage(QStringView word) {
    if (word == QLatin1String("small")) return HomeListsGridSize::small;
    if (word == QLatin1String("large")) return HomeListsGridSize::large;
    return HomeListsGridSize::medium;
}
