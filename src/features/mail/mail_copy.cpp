/*
 * Makes the display texts and icon names of mails and of the mailbox entry button. Nothing is
 * stored between calls: the localizations, the supervisor's name and the current time are passed
 * in, so a change of language needs only another call. A mail's template takes precedence over the
 * title and body it carries.
 */
#include "features/mail/mail_copy.h"

#include "l10n/app_localizations.h"

#include <QtCore/QLocale>
#include <QtCore/QTimeZone>

namespace mail_copy {

QString textParam(const MailMessage &mail) { return mail.params.value(QStringLiteral("account")); }

QString mailTitle(const AppLocalizations &l10n, const MailMessage &mail) {
    if (mail.mailTemplate) {
        switch (*mail.mailTemplate) {
        case SystemMailTemplate::accountSignedIn: return l10n.text(QStringLiteral("mailSignedInTitle"));
        }
    }
    // Only an empty title falls through to the generic one; a title made of spaces is shown as it
    // is.
    if (mail.title && !mail.title->isEmpty()) return *mail.title;
    return l10n.text(QStringLiteral("mailSystemMailTitle"));
}

QString mailBody(const AppLocalizations &l10n, const MailMessage &mail) {
    if (mail.mailTemplate) {
        switch (*mail.mailTemplate) {
        case SystemMailTemplate::accountSignedIn:
            return l10n.text(QStringLiteral("mailSignedInBody"), {{QStringLiteral("account"), textParam(mail)}});
        }
    }
    // There is no generic body: a mail without one gives an empty text.
    return mail.body.value_or(QString()).trimmed();
}

QString mailCategoryLabel(const AppLocalizations &l10n, MailCategory category, const QString &tobbinName) {
    switch (category) {
    case MailCategory::system: return l10n.text(QStringLiteral("mailCategorySystem"));
    case MailCategory::tobbin: return tobbinName;
    case MailCategory::account: return l10n.text(QStringLiteral("mailCategoryAccount"));
    }
    return {};
}

QString mailCategoryIcon(MailCategory category) {
    switch (category) {
    case MailCategory::system: return QStringLiteral("campaign");
    case MailCategory::tobbin: return QStringLiteral("auto_awesome");
    case MailCategory::account: return QStringLiteral("verified_user");
    }
    return {};
}

QString mailTimeLabel(const AppLocalizations &l10n, const QDateTime &created, const QDateTime &now) {
    // The dates below are compared with now.date(), so `now` must be in local time or carry a time
    // zone for both sides to use the same calendar.
    const QDateTime local = now.timeSpec() == Qt::TimeZone ? created.toTimeZone(now.timeZone()) : created.toLocalTime();
    const QString time = local.toString(QStringLiteral("HH:mm"));
    const QDate day = local.date();
    // Calendar days count, not elapsed hours: a mail from 23:50 read at 00:10 is already
    // yesterday's.
    if (day == now.date()) return l10n.text(QStringLiteral("mailTimeToday"), {{QStringLiteral("time"), time}});
    if (day == now.addSecs(-24 * 3600).date()) {
        return l10n.text(QStringLiteral("mailTimeYesterday"), {{QStringLiteral("time"), time}});
    }
    const QLocale locale(l10n.isChinese() ? QLocale::Chinese : QLocale::English,
                         l10n.isChinese() ? QLocale::China : QLocale::UnitedStates);
    // Yesterday has been handled by now, so on 1 January a mail from 31 December still reads as
    // yesterday's, while one from 30 December gets the short date.
    if (day.year() == now.date().year()) {
        return locale.toString(day, l10n.isChinese() ? QStringLiteral("M月d日") : QStringLiteral("MMM d"));
    }
    return locale.toString(day, QLocale::ShortFormat);
}

// 99 gives "99" and 100 gives "99+"; zero or less gives an empty text.
QString unreadBadgeText(int unread) {
    if (unread <= 0) return {};
    return unread < 100 ? QString::number(unread) : QStringLiteral("99+");
}

// The label carries the full number: 250 unread mails are announced as 250 although the badge
// reads "99+".
QString entryAccessibleLabel(const AppLocalizations &l10n, int unread) {
    if (unread <= 0) return l10n.text(QStringLiteral("mailboxEntryLabel"));
    return l10n.text(QStringLiteral("mailboxEntryLabelUnread"), {{QStringLiteral("n"), QString::number(unread)}});
}

}  // namespace mail_copy
