#pragma once

#include "application/state/settings_follower.h"
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

class AccountController;

// The sign-in page: the product name of the account region, one button per sign-in method the
// controller offers (e-mail always), the switch to the other region, and the error line. The page
// changes nothing itself; `finished()` tells it to close after a sign-in (or a WeChat callback
// that completed one).
class SyncLoginViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/account_controller.h")

    Q_PROPERTY(AccountController *account READ account WRITE setAccount NOTIFY accountChanged)
    // "Tandril List" or "溪岚手记": follows the region, not the language.
    Q_PROPERTY(QString productName READ productName NOTIFY changed)
    Q_PROPERTY(QString switchText READ switchText NOTIFY changed)
    Q_PROPERTY(bool showsAppleSignIn READ showsAppleSignIn NOTIFY changed)
    Q_PROPERTY(bool showsGoogleSignIn READ showsGoogleSignIn NOTIFY changed)
    Q_PROPERTY(bool showsWeChatSignIn READ showsWeChatSignIn NOTIFY changed)
    // Every button, the region switch included, is off while set.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    explicit SyncLoginViewModel(QObject *parent = nullptr);

    AccountController *account() const { return m_account; }
    void setAccount(AccountController *account);

    static QString productNameFor(bool china);
    QString productName() const;
    QString switchText() const;
    bool showsAppleSignIn() const;
    bool showsGoogleSignIn() const;
    bool showsWeChatSignIn() const;
    bool busy() const;
    const QString &errorText() const { return m_errorText; }

    Q_INVOKABLE void signInWithWeChat() { runWeChat(); }
    Q_INVOKABLE void switchRegion();
    // After the page's first frame: completes a WeChat sign-in whose callback arrived earlier.
    Q_INVOKABLE void consumeWeChatRedirect() { runConsumeRedirect(); }

    // The same, for callers that wait (tests).
    QCoro::Task<> runWeChat();
    QCoro::Task<> runConsumeRedirect();

signals:
    void accountChanged();
    void changed();
    void finished();

private:
    bool isChina() const;
    void setErrorText(const QString &text);

    QPointer<AccountController> m_account;
    SettingsFollower m_accountFollower;
    QString m_errorText;
};

// The one-time-code dialog for a backend that signs in by an e-mailed code alone: an e-mail step,
// then a code step for the rest of its life. `finished()` closes it after a sign-in.
class SyncLoginOtpViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/account_controller.h")

    Q_PROPERTY(AccountController *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(QString codeSentText READ codeSentText NOTIFY changed)

public:
    explicit SyncLoginOtpViewModel(QObject *parent = nullptr);

    AccountController *account() const { return m_account; }
    void setAccount(AccountController *account);
    const QString &email() const { return m_email; }
    void setEmail(const QString &text);
    const QString &code() const { return m_code; }
    void setCode(const QString &text);
    bool codeSent() const { return m_codeSent; }
    bool busy() const;
    const QString &errorText() const { return m_errorText; }
    QString primaryText() const;
    QString codeSentText() const;

    // Requests the code before one was sent, else verifies it.
    Q_INVOKABLE void submit() { runSubmit(); }
    QCoro::Task<> runSubmit();

signals:
    void accountChanged();
    void fieldsChanged();
    void changed();
    void finished();

private:
    QPointer<AccountController> m_account;
    SettingsFollower m_accountFollower;
    QString m_email, m_code;
    bool m_codeSent = false;
    QString m_errorText;
};
