#pragma once

#include <QtCore/QString>

class AppLocalizations;

// The title of the Recently updated smart list for a window in whole minutes: whole days when the
// window is a positive multiple of 1440, else whole hours when it is a positive multiple of 60,
// else minutes. One hour and one day read "Last hour" and "Last day" in English.
QString recentlyUpdatedListTitle(const AppLocalizations &localizations, int minutes);
