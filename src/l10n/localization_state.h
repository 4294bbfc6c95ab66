#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/QJSValue>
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

// Texts for QML, in the language in force:
//   L10n.t("aboutWebOpenInBrowser"), L10n.t("homeTobbinList", { name: n })  a text of the tables
//   L10n.pick("中文", "English")                                           a screen's own pair
//   L10n.errorText(controller.lastError, fallback)                        an error key's words
// Each is a property holding a function, so bindings that call it follow a language change.
class L10nScope : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON
    Q_PROPERTY(QString localeName READ localeName NOTIFY changed)
    Q_PROPERTY(bool isChinese READ isChinese NOTIFY changed)
    Q_PROPERTY(QJSValue t READ t NOTIFY changed)
    Q_PROPERTY(QJSValue pick READ pick NOTIFY changed)
    Q_PROPERTY(QJSValue errorText READ errorText NOTIFY changed)

public:
    static L10nScope *create(QQmlEngine *, QJSEngine *engine);

    QString localeName() const;
    bool isChinese() const;
    QJSValue t() const { return m_t; }
    QJSValue pick() const { return m_pick; }
    QJSValue errorText() const { return m_errorText; }

    Q_INVOKABLE QString textOf(const QString &key, const QVariantMap &args) const;
    Q_INVOKABLE QString pickOf(const QString &zh, const QString &en) const;
    Q_INVOKABLE QString errorTextOf(const QVariant &error, const QString &fallback) const;

signals:
    void changed();

private:
    explicit L10nScope(QObject *parent = nullptr);
    QJSValue m_t;
    QJSValue m_pick;
    QJSValue m_errorText;
};
