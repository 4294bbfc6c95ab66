/*
 * Converts both moments to local time and joins day, optional year and padded clock in the order
 * each language uses.
 */
#include "l10n/date_texts.h"

namespace date_texts {

QString dayAndTime(const Instant &at, const Instant &now, bool chinese) {
    const Instant::Fields f = at.toLocal().fields();
    // Compared in local time, because around New Year the UTC year can differ from the year the
    // reader sees.
    const bool thisYear = f.year == now.toLocal().fields().year;
    const QString clock =
        QStringLiteral("%1:%2").arg(f.hour, 2, 10, QLatin1Char('0')).arg(f.minute, 2, 10, QLatin1Char('0'));
    if (chinese) {
        const QString day = QStringLiteral("%1月%2日 ").arg(f.month).arg(f.day);
        return (thisYear ? QString() : QString::number(f.year) + QStringLiteral("年")) + day + clock;
    }
    const QString day = QStringLiteral("%1/%2").arg(f.month).arg(f.day);
    return day + (thisYear ? QString() : QLatin1Char('/') + QString::number(f.year)) + QLatin1Char(' ') + clock;
}

}  // namespace date_texts
