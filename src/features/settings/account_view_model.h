#pragma once

#include "application/state/settings_follower.h"
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

class AccountController;
class SettingsController;

// The account page: the signed-in layout (avatar, name, nickname, login e-mail, WeChat, sign-out,
// deletion) or the guest layout, all read from the account controller at each change, so a
// sign-out or a deletion switches the layout at once. Outcomes of WeChat, unlinking and deletion
// are snack bars; the page asks its confirmations before it calls unlinkWeChat and deleteAccount.
class AccountViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/account_controller.h")
    Q_MOC_INCLUDE("application/state/settings_controller.h")

    Q_PROPERTY(AccountController *account READ account WRITE setAccount NOTIFY accountChanged)
    // The avatar the user picked.
    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // What the page shows; all follow the controller.
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool syncConfigured READ syncConfigured NOTIFY changed)
    Q_PROPERTY(QString avatarId READ avatarId NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString accountIdText READ accountIdText NOTIFY changed)
    Q_PROPERTY(QString nicknameValue READ nicknameValue NOTIFY changed)
    Q_PROPERTY(bool hasOwnEmail READ hasOwnEmail NOTIFY changed)
    Q_PROPERTY(QString emailValue READ emailValue NOTIFY changed)
    Q_PROPERTY(bool showsWeChat READ showsWeChat NOTIFY changed)
    Q_PROPERTY(bool weChatConnected READ weChatConnected NOTIFY changed)
    Q_PROPERTY(bool canUnlinkWeChat READ canUnlinkWeChat NOTIFY changed)
    Q_PROPERTY(QString weChatValue READ weChatValue NOTIFY changed)
    Q_PROPERTY(QString deleteConfirmText READ deleteConfirmText NOTIFY changed)
    // The controller's busy flags.
    Q_PROPERTY(bool authBusy READ authBusy NOTIFY changed)
    Q_PROPERTY(bool nameBusy READ nameBusy NOTIFY changed)
    Q_PROPERTY(bool deleting READ deleting NOTIFY changed)
    Q_PROPERTY(bool fullSyncing READ fullSyncing NOTIFY changed)

public:
    explicit AccountViewModel(QObject *parent = nullptr);

    AccountController *account() const { return m_account; }
    void setAccount(AccountController *account);
    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);

    bool signedIn() const;
    bool syncConfigured() const;
    QString avatarId() const;
    QString displayName() const;
    QString accountIdText() const;
    QString nicknameValue() const;
    bool hasOwnEmail() const;
    QString emailValue() const;
    bool showsWeChat() const;
    bool weChatConnected() const;
    bool canUnlinkWeChat() const;
    QString weChatValue() const;
    // The trimmed e-mail, else the user id.
    QString accountLabel() const;
    QString deleteConfirmText() const;
    bool authBusy() const;
    bool nameBusy() const;
    bool deleting() const;
    bool fullSyncing() const;

    Q_INVOKABLE void connectWeChat() { runConnectWeChat(); }
    // After the page's confirmation.
    Q_INVOKABLE void unlinkWeChat() { runUnlinkWeChat(); }
    Q_INVOKABLE void signOut() { runSignOut(); }
    // After both confirmations.
    Q_INVOKABLE void deleteAccount() { runDeleteAccount(); }

    // The same, for callers that wait (tests).
    QCoro::Task<> runConnectWeChat();
    QCoro::Task<> runUnlinkWeChat();
    QCoro::Task<> runSignOut();
    QCoro::Task<> runDeleteAccount();

signals:
    void accountChanged();
    void settingsChanged();
    void changed();
    void snackBarRequested(const QString &text);

private:
    // Runs the step; a failure other than a cancelled WeChat sign-in becomes a snack bar, success
    // the given text when there is one. Nothing once the page is gone.
    QCoro::Task<> report(QCoro::Task<> step, QString successText);

    QPointer<AccountController> m_account;
    SettingsFollower m_accountFollower;
    QPointer<SettingsController> m_settings;
    SettingsFollower m_settingsFollower;
};
