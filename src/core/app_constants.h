#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>

// Ids, addresses and small enumerations several parts of the app read. No state.
struct AppConstants {
    // Pinned ids of the smart lists that can be pinned like a user list.
    static const QString tobbinSmartListId;     // "smart_list:tobbin"
    static const QString todaySmartListId;      // "smart_list:today"
    static const QString importantSmartListId;  // "smart_list:important"

    static bool isPinnedSmartListId(QStringView id);

    // "en" when the tag's language part is English, else "zh" (so every other language gets the
    // Chinese legal pages).
    static QString legalLanguageCode(QStringView languageTag);
    static QString aboutPrivacyUrlFor(QStringView languageTag);
    static QString aboutTermsUrlFor(QStringView languageTag);
    static QString aboutPersonalInfoListUrlFor(QStringView languageTag);

    // Downloadable documents; only the exact code "en" selects the English document.
    static QString publicTodoLibraryUrlFor(QStringView languageCode);
    static QString tobbinMutteringsUrlFor(QStringView languageCode);

    // Build settings, without a trailing slash.
    static QString webSiteBase();
    static QString downloadBase();
};

enum class HomeListsLayoutMode { list, grid };
enum class HomeListsGridSize { small, medium, large };

QString homeListsLayoutModeName(HomeListsLayoutMode mode);
HomeListsLayoutMode homeListsLayoutModeFromStorage(QStringView word);  // unknown: list
QString homeListsGridSizeName(HomeListsGridSize size);
HomeListsGridSize homeListsGridSizeFromStorage(QStringView word);  // unknown: medium

// Phase of the focus session; never stored.
enum class SessionPhase { idle, focusing, paused, breakSuggestion };
