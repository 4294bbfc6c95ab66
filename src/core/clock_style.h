#pragma once

#include <QtCore/QLocale>
#include <QtCore/QString>
#include <QtCore/QTime>

// Whether times of day are written on a 24-hour clock in this locale: its short time format has
// no AM/PM marker. The system locale carries the user's own choice.
inline bool uses24HourClock(const QLocale &locale = QLocale::system()) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A'))) return false;
    }
    return true;
}

// Hours and minutes in the UI language, on the 24-hour clock ("21:05") or the 12-hour one
// ("9:05 PM", "下午9:05").
inline QString shortTimeOfDay(const QTime &time, bool chinese, bool twentyFourHour) {
    if (twentyFourHour) return time.toString(QStringLiteral("HH:mm"));
    const QLocale locale(chinese ? QLocale::Chinese : QLocale::English);
    return locale.toString(time, chinese ? QStringLiteral("Ah:mm") : QStringLiteral("h:mm AP"));
}
