/*
 * Holds the language in force and passes a change on to QML and to Qt's own dialogs.
 * setLocalizations() updates Qt's translator, then the current pointer, and then emits
 * localeNameChanged, which each L10nScope forwards as its own signal. The scopes keep no copy of
 * the language but ask the single LocalizationState on each call.
 */
#include "l10n/localization_state.h"

#include "l10n/localized_app_error.h"
#include "l10n/stored_texts.h"
#include "l10n/app_localizations.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>
#include <QtCore/QPointer>
#include <QtCore/QTranslator>

namespace {
// Qt's own texts (its file and print dialogs: "Look in", "Open", "Print") follow the UI language
// through Qt's translations, installed beside Qt. English needs none.
void followWithQtTranslations(const AppLocalizations &texts) {
    // Becomes null when the translator is deleted, whether below or by the application that is its
    // parent, so a later switch to Chinese loads a new one.
    static QPointer<QTranslator> installed;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return;
    if (!texts.isChinese()) {
        if (installed) {
            QCoreApplication::removeTranslator(installed);
            delete installed;
        }
        return;
    }
    if (installed) return;
    auto *translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // `installed` stays null after a failed load, so the next call with Chinese texts tries
        // again.
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}
}  // namespace

LocalizationState::LocalizationState(QObject *parent) : QObject(parent), m_current(&AppLocalizations::chinese()) {}

LocalizationState *LocalizationState::instance() {
    // Created on first use and never deleted, so it is still there while other static objects are
    // destroyed.
    static LocalizationState *state = new LocalizationState();
    return state;
}

QString LocalizationState::localeName() const { return m_current->localeName(); }

void LocalizationState::setLocalizations(const AppLocalizations &l10n) {
    // Must come before the early return: the state starts out Chinese, so a first call with the
    // Chinese texts changes nothing below but still has to install Qt's translator.
    followWithQtTranslations(l10n);
    // Comparing addresses is enough because each language has one shared instance. Only the
    // pointer is kept, so the object passed in must outlive this state.
    if (&l10n == m_current) return;
    m_current = &l10n;
    emit localeNameChanged();
}

const AppLocalizations &l10n::texts() { return LocalizationState::instance()->current(); }

QString l10n::t(const char *key) { return texts().text(QString::fromLatin1(key)); }

// ---- L10nScope ---------------------------------------------------------------------------------

L10nScope::L10nScope(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, &L10nScope::changed);
}

// The QML engine takes ownership of the object returned, so each engine gets its own scope while
// the language itself stays shared.
L10nScope *L10nScope::create(QQmlEngine *, QJSEngine *) { return new L10nScope(); }

QString L10nScope::localeName() const { return LocalizationState::instance()->localeName(); }

bool L10nScope::isChinese() const { return LocalizationState::instance()->current().isChinese(); }

QString L10nScope::textOfKey(const QString &key) const {
    return LocalizationState::instance()->current().text(key);
}

QString L10nScope::textOf(const QString &key, const QVariantMap &args) const {
    QHash<QString, QString> filled;
    // Placeholders take strings, so a number from QML such as 3 becomes "3"; a value with no
    // string form becomes empty.
    for (auto it = args.constBegin(); it != args.constEnd(); ++it) filled.insert(it.key(), it.value().toString());
    return LocalizationState::instance()->current().text(key, filled);
}

QString L10nScope::pickOf(const QString &zh, const QString &en) const {
    return LocalizationState::instance()->current().pick(zh, en);
}

QString L10nScope::storedTextOf(const QString &stored) const {
    return l10n::storedTextForDisplay(LocalizationState::instance()->current(), stored);
}

QString L10nScope::errorTextOf(const QVariant &error, const QString &fallback) const {
    return localizedAppErrorValue(LocalizationState::instance()->current(), error, fallback);
}
