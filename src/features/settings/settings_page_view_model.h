#pragma once

#include "application/state/account_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class AccountController;
class SettingsController;

// Which settings pages the hub can open: entry key -> the page's qrc URL, or empty while the page
// is not built (its entry shows as unavailable). Switch an entry on by giving it its URL.
struct SettingsEntryTarget {
    const char *key;
    const char *url;
};
const QList<SettingsEntryTarget> &settingsEntryTargets();
// The URL of an entry's page; empty for an unavailable or unknown entry.
QString settingsEntryUrl(const QString &key);

// The settings hub: account entry, language, notifications entry, the auto-archive switch, the
// periodic sync interval and the entries to the other settings pages. Keeps no state: every value
// is read from the settings and account controllers and every change is one controller call.
class SettingsPageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    Q_PROPERTY(AccountController *account READ account WRITE setAccount NOTIFY accountChanged)
    // Only while the current region's sync backend has a server address.
    Q_PROPERTY(bool showsAccountEntry READ showsAccountEntry NOTIFY changed)
    Q_PROPERTY(bool accountAvailable READ accountAvailable CONSTANT)
    Q_PROPERTY(QString notificationsUrl READ notificationsUrl CONSTANT)
    // "简体中文", "English", in this order.
    Q_PROPERTY(QStringList languageLabels READ languageLabels CONSTANT)
    Q_PROPERTY(int languageIndex READ languageIndex NOTIFY changed)
    Q_PROPERTY(bool autoColdArchive READ autoColdArchive NOTIFY changed)
    // [{ minutes, label }]; 0 is no periodic sync.
    Q_PROPERTY(QVariantList syncIntervalOptions READ syncIntervalOptions NOTIFY changed)
    Q_PROPERTY(int syncIntervalIndex READ syncIntervalIndex NOTIFY changed)
    // The entries to other settings pages: [{ key, title, subtitle, iconName, url, available }].
    Q_PROPERTY(QVariantList pageEntries READ pageEntries NOTIFY changed)

public:
    static const QList<int> &syncIntervalChoices();  // 0, 5, 15, 30, 60
    static QString syncIntervalLabel(int minutes);

    explicit SettingsPageViewModel(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    AccountController *account() const { return m_account; }
    void setAccount(AccountController *account);

    bool showsAccountEntry() const;
    bool accountAvailable() const { return !settingsEntryUrl(QStringLiteral("account")).isEmpty(); }
    QString notificationsUrl() const { return settingsEntryUrl(QStringLiteral("notifications")); }
    QStringList languageLabels() const;
    int languageIndex() const;
    bool autoColdArchive() const;
    QVariantList syncIntervalOptions() const;
    int syncIntervalIndex() const;
    QVariantList pageEntries() const;

    // An index outside the two languages does nothing.
    Q_INVOKABLE void chooseLanguage(int index);
    Q_INVOKABLE void setAutoColdArchive(bool value);
    Q_INVOKABLE void chooseSyncInterval(int index);

signals:
    void settingsChanged();
    void accountChanged();
    void changed();

private:
    QPointer<SettingsController> m_settings;
    SettingsFollower m_settingsFollower;
    QPointer<AccountController> m_account;
    SettingsFollower m_accountFollower;
};
