#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

class AppLocalizations;
class QQmlEngine;
class QJSEngine;

// The language in force for the screens. The root sets it from the settings; QML reads texts
// through the L10n singleton.
class LocalizationState : public QObject {
    Q_OBJECT

public:
    static LocalizationState *instance();

    const AppLocalizations &current() const { return *m_current; }
    QString localeName() const;
    void setLocalizations(const AppLocalizations &l10n);

signals:
    void localeNameChanged();

private:
    explicit LocalizationState(QObject *parent = nullptr);
    const AppLocalizations *m_current;
};

namespace l10n {
// The texts of the language in force, for C++ that words what a screen shows.
const AppLocalizations &texts();
QString t(const char *key);
}  // namespace l10n

// The texts of the language in force, for the QML singleton L10n (src/core/L10n.qml), which is
// what screens use. QML re-evaluates a binding when a property it read changes, not when a method
// it called would now answer differently: L10n reaches these methods through `current`, which
// notifies on a language change, so a binding that calls L10n.t("key") follows the language.
class L10nScope : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LocalizedTexts)
    QML_SINGLETON
    Q_PROPERTY(QString localeName READ localeName NOTIFY changed)
    Q_PROPERTY(bool isChinese READ isChinese NOTIFY changed)
    Q_PROPERTY(L10nScope *current READ current NOTIFY changed)

public:
    static L10nScope *create(QQmlEngine *, QJSEngine *);

    QString localeName() const;
    bool isChinese() const;
    L10nScope *current() { return this; }

    Q_INVOKABLE QString textOfKey(const QString &key) const;
    Q_INVOKABLE QString textOf(const QString &key, const QVariantMap &args) const;
    Q_INVOKABLE QString pickOf(const QString &zh, const QString &en) const;
    Q_INVOKABLE QString errorTextOf(const QVariant &error, const QString &fallback) const;
    Q_INVOKABLE QString storedTextOf(const QString &stored) const;

signals:
    void changed();

private:
    explicit L10nScope(QObject *parent = nullptr);
};
