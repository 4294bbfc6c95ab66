#pragma once

#include <QtCore/QString>

class AppLocalizations;

namespace l10n {

// Some texts are stored in todos and lists in Chinese, because every peer that shares them reads
// them by their exact words: the built-in group names and the supervisor's run summaries and
// messages. They stay stored as written; this gives the words a screen shows for one of them in
// the language in force. Anything else, the user's own text included, comes back unchanged.
QString storedTextForDisplay(const AppLocalizations &texts, const QString &stored);

}  // namespace l10n
