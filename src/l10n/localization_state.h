#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

class AppLocalizations;
class QQmlEngine;
class QJSEngine;

// The language in force for the screens. The root sets it from the settings; QML reads texts
// through the L10n singleton, which passes the locale name along so bindings follow a change.
class LocalizationState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString localeName READ localeName NOTIFY localeNameChanged)

public:
    static LocalizationState *instance();
    static LocalizationState *create(QQmlEngine *, QJSEngine *);

    const AppLocalizations &current() const { return *m_current; }
    QString localeName() const;
    void setLocalizations(const AppLocalizations &l10n);

    // The text under `key` in the language `localeName` ("en" or "zh"), placeholders from `args`.
    Q_INVOKABLE QString text(const QString &localeName, const QString &key, const QVariantMap &args = {}) const;
    // localizedAppError for a value QML holds (a controller's last-error key, usually).
    Q_INVOKABLE QString errorText(const QString &localeName, const QVariant &error, const QString &fallback = {}) const;

signals:
    void localeNameChanged();

private:
    explicit LocalizationState(QObject *parent = nullptr);
    const AppLocalizations *m_current;
};
