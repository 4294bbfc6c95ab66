#pragma once

#include "domain/mail/mail_message.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

class AppLocalizations;

// The texts of a mail, made on the screen from its template and parameters in the language shown.
namespace mail_copy {
QString mailTitle(const AppLocalizations &l10n, const MailMessage &mail);
QString mailBody(const AppLocalizations &l10n, const MailMessage &mail);
// `tobbinName` is the supervisor's display name, the label of its category.
QString mailCategoryLabel(const AppLocalizations &l10n, MailCategory category, const QString &tobbinName);
QString mailCategoryIcon(MailCategory category);
// "Today 09:05", "Yesterday 23:50", a short month and day within the year, else a short date.
// `created` is read in the time zone of `now`.
QString mailTimeLabel(const AppLocalizations &l10n, const QDateTime &created, const QDateTime &now);
// The "account" parameter, or an empty text.
QString textParam(const MailMessage &mail);

// What the mailbox entry button shows: the badge text ("99+" from 100) and its accessible label.
QString unreadBadgeText(int unread);
QString entryAccessibleLabel(const AppLocalizations &l10n, int unread);
}  // namespace mail_copy
