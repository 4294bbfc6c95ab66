/*
 * Looks up texts by key in one of two language tables and fills in their placeholders. One shared
 * instance per language holds just a flag, which picks the table at each lookup, so callers can
 * compare instances by address to tell the languages apart.
 */
#include "l10n/app_localizations.h"

#include "core/app_error.h"
#include "l10n/text_table.h"

namespace l10n {
// The strings are read up to their terminating null. Inserting replaces an earlier entry, so a key
// listed twice keeps its later text.
TextTable buildTable(const TextEntry *entries, size_t count) {
    TextTable table;
    table.reserve(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i) {
        table.insert(QString::fromUtf16(entries[i].key), QString::fromUtf16(entries[i].text));
    }
    return table;
}
}  // namespace l10n

const AppLocalizations &AppLocalizations::chinese() {
    static const AppLocalizations zh(true);
    return zh;
}

const AppLocalizations &AppLocalizations::english() {
    static const AppLocalizations en(false);
    return en;
}

bool AppLocalizations::isSupported(const QLocale &locale) {
    return locale.language() == QLocale::Chinese || locale.language() == QLocale::English;
}

const AppLocalizations &AppLocalizations::load(const QLocale &locale) {
    if (locale.language() == QLocale::Chinese) return chinese();
    if (locale.language() == QLocale::English) return english();
    throw ArgumentError(QStringLiteral("Unsupported locale: %1").arg(locale.name()));
}

const AppLocalizations &AppLocalizations::forLanguageCode(const QString &code) {
    // The match is exact and case-sensitive: "en_US" or "EN" gives Chinese.
    return code == QLatin1String("en") ? english() : chinese();
}

bool AppLocalizations::contains(const QString &key) const {
    return (m_chinese ? l10n::chineseTexts() : l10n::englishTexts()).contains(key);
}

QString AppLocalizations::text(const QString &key, const QHash<QString, QString> &args) const {
    const l10n::TextTable &table = m_chinese ? l10n::chineseTexts() : l10n::englishTexts();
    const auto it = table.constFind(key);
    if (it == table.constEnd()) return key;
    // Without arguments the text is returned as stored, with any placeholders still in it.
    return args.isEmpty() ? *it : fillPlaceholders(*it, args);
}

const l10n::GreetingTexts &AppLocalizations::greetingTexts() const {
    return m_chinese ? l10n::chineseGreetingTexts() : l10n::englishGreetingTexts();
}

// Copies the text between placeholders and looks up each name in `args`: "{n} of {m}" with only n
// = 3 gives "3 of {m}". The scan goes on behind the closing brace in `text`, never in the inserted
// value.
QString fillPlaceholders(const QString &text, const QHash<QString, QString> &args) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), i);
        if (open < 0) break;
        const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
        // An opening brace that is never closed ends the scan; the append after the loop copies it
        // with the rest of the text.
        if (close < 0) break;
        const QString name = text.mid(open + 1, close - open - 1);
        const auto it = args.constFind(name);
        out.append(QStringView(text).mid(i, open - i));
        if (it == args.constEnd()) {
            out.append(QStringView(text).mid(open, close - open + 1));
        } else {
            out.append(*it);
        }
        i = close + 1;
    }
    out.append(QStringView(text).mid(i));
    return out;
}
