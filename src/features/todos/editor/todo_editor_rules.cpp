#include "features/todos/editor/todo_editor_rules.h"

#include "core/todo_colors.h"
#include "l10n/app_localizations.h"

#include <algorithm>

namespace todo_editor {

namespace {
QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
}  // namespace

Instant dateOnly(const Instant &value) {
    const auto f = value.toLocal().fields();
    return Instant::fromLocalFields(f.year, f.month, f.day);
}

Instant addCalendarDays(const Instant &day, int days) {
    const auto f = day.toLocal().fields();
    int y = 0, m = 0, d = 0;
    // Steps by day number instead of adding 24 hours, so a clock change cannot shift the result,
    // and month ends carry over: 31 January plus 1 is 1 February. The time of day is dropped.
    civil::civilFromDays(civil::daysFromCivil(f.year, f.month, f.day) + days, y, m, d);
    return Instant::fromLocalFields(y, m, d);
}

Instant tomorrowOf(const Instant &now) { return addCalendarDays(now, 1); }

Instant nextMondayOf(const Instant &now) {
    const int weekday = now.toLocal().fields().weekday;  // 1 = Monday
    // Gives 7 days on a Monday and 1 on a Sunday, so the result is never today.
    return addCalendarDays(now, 8 - weekday);
}

PlannedChoice plannedChoiceFor(const std::optional<Instant> &date, const Instant &now) {
    if (!date) return PlannedChoice::none;
    if (date->isAtSameMomentAs(dateOnly(now))) return PlannedChoice::today;
    // The order matters on a Sunday, when tomorrow is also next Monday: tomorrow wins. A date
    // matches only at exact local midnight; one with a time of day counts as specific.
    if (date->isAtSameMomentAs(tomorrowOf(now))) return PlannedChoice::tomorrow;
    if (date->isAtSameMomentAs(nextMondayOf(now))) return PlannedChoice::nextWeek;
    return PlannedChoice::specific;
}

Instant lastSelectableDate(const Instant &now) {
    const auto f = now.toLocal().fields();
    const int year = f.year + 5;
    // Only 29 February can be missing five years on, so month + 1 never passes December: 29
    // February 2028 gives 1 March 2033.
    if (f.day > civil::daysInMonth(year, f.month)) return Instant::fromLocalFields(year, f.month + 1, 1);
    return Instant::fromLocalFields(year, f.month, f.day);
}

QString formatPlannedDate(const Instant &date, const Instant &now, bool chinese) {
    const auto f = date.toLocal().fields();
    const bool thisYear = f.year == now.toLocal().fields().year;
    if (chinese) {
        const QString monthDay = QStringLiteral("%1月%2日").arg(f.month).arg(f.day);
        return thisYear ? monthDay : QStringLiteral("%1年").arg(f.year) + monthDay;
    }
    const QString monthDay = QStringLiteral("%1/%2").arg(f.month).arg(f.day);
    return thisYear ? monthDay : monthDay + QStringLiteral("/%1").arg(f.year);
}

QString formatReminderAt(const Instant &at) {
    const auto f = at.toLocal().fields();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(f.year)
        .arg(twoDigits(f.month), twoDigits(f.day), twoDigits(f.hour), twoDigits(f.minute));
}

QString formatUpdatedAt(const Instant &at) {
    const auto f = at.toLocal().fields();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(f.year)
        .arg(f.month)
        .arg(f.day)
        .arg(twoDigits(f.hour), twoDigits(f.minute));
}

Instant defaultSpecificReminderAt(const Instant &now) {
    const auto f = now.toLocal().fields();
    // Leaving out the seconds before adding the hour gives a whole minute: 10:20:45 becomes
    // 11:20:00.
    return Instant::fromLocalFields(f.year, f.month, f.day, f.hour, f.minute).addSeconds(3600);
}

std::optional<Instant> quickReminderAt(ReminderChoice choice, const Instant &now) {
    const Instant local = now.toLocal();
    switch (choice) {
    case ReminderChoice::in15m: return local.addSeconds(900);
    case ReminderChoice::in30m: return local.addSeconds(1800);
    case ReminderChoice::in1h: return local.addSeconds(3600);
    default: return std::nullopt;
    }
}

Instant wheelMinimum(const Instant &initial, const Instant &now) {
    const Instant oneMinuteAgo = now.toLocal().addSeconds(-60);
    // An initial time further back lowers the minimum to itself, so the wheel's starting value is
    // never below its range.
    return initial.isBefore(oneMinuteAgo) ? initial.toLocal() : oneMinuteAgo;
}

QList<ColorSwatch> backgroundColorOptions(const QString &currentId, const QColor &base, bool dark,
                                          const AppLocalizations &texts) {
    QList<ColorSwatch> out;
    out.append({QStringLiteral("none"), texts.text(QStringLiteral("editorColorDefault")), std::nullopt});
    for (const auto &[colour, id] : TodoBackgroundColorId::macaronVariants(base, dark)) {
        // Labels count from one: id "0" is shown as 1.
        out.append(
            {id,
             texts.text(QStringLiteral("editorColorVariant"), {{QStringLiteral("n"), QString::number(id.toInt() + 1)}}),
             colour});
    }
    const bool known = std::any_of(out.cbegin(), out.cend(), [&](const ColorSwatch &s) { return s.id == currentId; });
    // A current colour outside the variants gets its own swatch at the end, so it can still be
    // shown as chosen; an id that gives no colour adds nothing.
    if (!known) {
        if (const auto colour = TodoBackgroundColorId::colorForId(currentId, dark)) {
            out.append({currentId, texts.text(QStringLiteral("editorColorCurrent")), colour});
        }
    }
    return out;
}

int overflowOfEdit(const QString &before, const QString &after, int cursor, int limit) {
    // Text already over the limit may stay but not grow. With limit 10, going from 12 to 13 units
    // allows 12 and cuts 1; going from 9 to 12 allows 10 and cuts 2.
    const qsizetype allowed = std::max<qsizetype>(limit, before.size());
    if (after.size() <= allowed || after.size() <= before.size()) return 0;
    const int end = static_cast<int>(std::clamp<qsizetype>(cursor, 0, after.size()));
    // The cut is taken from just before the cursor, where the new text was entered, and cannot
    // exceed what stands there.
    int cut = static_cast<int>(std::min<qsizetype>(after.size() - allowed, end));
    const int start = end - cut;
    // A cut starting between the halves of a surrogate pair takes one unit more, so no half
    // character is left behind.
    if (start > 0 && after.at(start).isLowSurrogate() && after.at(start - 1).isHighSurrogate()) ++cut;
    return cut;
}

}  // namespace todo_editor
