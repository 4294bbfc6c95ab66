#include "l10n/localization_state.h"

#include "l10n/localized_app_error.h"
#include "l10n/stored_texts.h"
#include "l10n/app_localizations.h"

LocalizationState::LocalizationState(QObject *parent) : QObject(parent), m_current(&AppLocalizations::chinese()) {}

LocalizationState *LocalizationState::instance() {
    static LocalizationState *state = new LocalizationState();
    return state;
}

QString LocalizationState::localeName() const { return m_current->localeName(); }

void LocalizationState::setLocalizations(const AppLocalizations &l10n) {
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

L10nScope *L10nScope::create(QQmlEngine *, QJSEngine *) { return new L10nScope(); }

QString L10nScope::localeName() const { return LocalizationState::instance()->localeName(); }

bool L10nScope::isChinese() const { return LocalizationState::instance()->current().isChinese(); }

QString L10nScope::textOfKey(const QString &key) const {
    return LocalizationState::instance()->current().text(key);
}

QString L10nScope::textOf(const QString &key, const QVariantMap &args) const {
    QHash<QString, QString> filled;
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
