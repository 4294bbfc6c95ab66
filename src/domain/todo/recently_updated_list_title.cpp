/*
 * Picks a localized title by testing the window for whole days, then whole hours, and passes the
 * number on as "count": 2880 gives 2 days, 120 gives 2 hours and 90 stays 90 minutes.
 */
#include "domain/todo/recently_updated_list_title.h"

#include "l10n/app_localizations.h"

QString recentlyUpdatedListTitle(const AppLocalizations &localizations, int minutes) {
    const auto titled = [&](const char *key, int number) {
        return localizations.text(QLatin1String(key), {{QStringLiteral("count"), QString::number(number)}});
    };
    if (minutes == 1440) return titled("recentlyUpdatedTitleOneDay", 1);
    if (minutes > 0 && minutes % 1440 == 0) return titled("recentlyUpdatedTitleDays", minutes / 1440);
    // Zero and negative windows end here; without the first test, 0 would pass as a multiple of 60
    // and be titled in hours.
    if (minutes < 1 || minutes % 60 != 0) return titled("recentlyUpdatedTitleMinutes", minutes);
    if (minutes == 60) return titled("recentlyUpdatedTitleOneHour", 1);
    return titled("recentlyUpdatedTitleHours", minutes / 60);
}
