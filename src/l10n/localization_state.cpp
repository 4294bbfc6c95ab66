#include "l10n/localization_state.h"

#include "features/errors/localized_app_error.h"
#include "l10n/app_localizations.h"

#include <QtQml/QJSEngine>

LocalizationState::LocalizationState(QObject *parent) : QObject(parent), m_current(&AppLocalizations::chinese()) {}

LocalizationState *LocalizationState::instance() {
    static LocalizationState *state = new LocalizationState();
    return state;
}

LocalizationState *LocalizationState::create(QQmlEngine *, QJSEngine *) {
    LocalizationState *state = instance();
    QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    return state;
}

QString LocalizationState::localeName() const { return m_current->localeName(); }

void LocalizationState::setLocalizations(const AppLocalizations &l10n) {
    if (&l10n == m_current) return;
    m_current = &l10n;
    emit localeNameChanged();
}

QString LocalizationState::text(const QString &localeName, const QString &key, const QVariantMap &args) const {
    QHash<QString, QString> filled;
    for (auto it = args.constBegin(); it != args.constEnd(); ++it) filled.insert(it.key(), it.value().toString());
    return AppLocalizations::forLanguageCode(localeName).text(key, filled);
}

QString LocalizationState::errorText(const QString &localeName, const QVariant &error, const QString &fallback) const {
    return localizedAppErrorValue(AppLocalizations::forLanguageCode(localeName), error, fallback);
}
