#pragma once

#include "core/instant.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <optional>

class AppLocalizations;

// The date, reminder and colour rules of the todo editor, free of any screen so they can be
// checked against a fixed "now".
namespace todo_editor {

enum class PlannedChoice { none, today, tomorrow, nextWeek, specific };
enum class ReminderChoice { none, in15m, in30m, in1h, specific };

// Local midnight of the value's local calendar day.
Instant dateOnly(const Instant &value);
// Local midnight `days` calendar days after `day` (any time of that day): a day across a clock
// change is 23 or 25 hours long, so adding 86400 seconds would land on the wrong day.
Instant addCalendarDays(const Instant &day, int days);
Instant tomorrowOf(const Instant &now);
// The next Monday strictly after the day of `now`: 7 days from a Monday, 1 from a Sunday.
Instant nextMondayOf(const Instant &now);
// The choice a stored date shows as: the same day as today, tomorrow or next Monday, else specific.
PlannedChoice plannedChoiceFor(const std::optional<Instant> &date, const Instant &now);
// The last date the date picker offers: today's month and day five years later (29 February
// gives 1 March when that year has none).
Instant lastSelectableDate(const Instant &now);

// "3/7" or "3月7日" in the current year; "3/7/2027" or "2027年3月7日" in another.
QString formatPlannedDate(const Instant &date, const Instant &now, bool chinese);
// "2026/03/07 09:05", in local time.
QString formatReminderAt(const Instant &at);
// "2026/3/7 09:05", in local time.
QString formatUpdatedAt(const Instant &at);

// Now cut to the whole minute, plus one hour.
Instant defaultSpecificReminderAt(const Instant &now);
// The reminder a quick choice proposes at `now`; none for `none` and `specific`.
std::optional<Instant> quickReminderAt(ReminderChoice choice, const Instant &now);
// The earliest time the wheel lets the user turn to: now minus a minute, or the initial value
// when that is earlier, so a reminder already in the past stays selectable.
Instant wheelMinimum(const Instant &initial, const Instant &now);

// How many UTF-16 units just before `cursor` a user's edit of a limited field must lose. The text
// may grow up to `limit`; a stored text already longer may shrink or keep its length but not grow.
// Only the inserted part is cut (the text after the cursor stays), never half a surrogate pair.
int overflowOfEdit(const QString &before, const QString &after, int cursor, int limit);

struct ColorSwatch {
    QString id;
    QString label;
    std::optional<QColor> color;  // none for Default
};
// Default, Variant 1..6 of the base colour, and "Current color" for a colour id that is neither.
QList<ColorSwatch> backgroundColorOptions(const QString &currentId, const QColor &base, bool dark,
                                          const AppLocalizations &texts);

}  // namespace todo_editor
