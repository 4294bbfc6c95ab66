#pragma once

#include "features/settings/auth_form_view_model.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

class AccountController;

// The e-mail page: sign in with e-mail and password, register, or reset a forgotten password;
// registration, an unverified address and the reset pass through a code step with a 60-second
// resend cooldown. All account work runs through the account controller; this holds the form,
// the mode, the code step and the cooldown. `signedIn()` tells the page to close with true.
//
// "Busy" is the controller's sign-in-in-progress flag: while it is set every action is ignored and
// the page cannot be left.
class EmailAuthViewModel : public AuthFormViewModel {
    Q_OBJECT
    QML_ELEMENT

    // The five fields; the page binds them both ways.
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY fieldsChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY fieldsChanged)
    Q_PROPERTY(QString passwordConfirm READ passwordConfirm WRITE setPasswordConfirm NOTIFY fieldsChanged)
    Q_PROPERTY(QString nickname READ nickname WRITE setNickname NOTIFY fieldsChanged)
    Q_PROPERTY(QString otpCode READ otpCode WRITE setOtpCode NOTIFY fieldsChanged)
    // Mode, step, error and everything derived from them and the busy flag.
    Q_PROPERTY(bool registerMode READ registerMode NOTIFY changed)
    Q_PROPERTY(bool resetMode READ resetMode NOTIFY changed)
    Q_PROPERTY(bool codeStep READ codeStep NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool showsPassword READ showsPassword NOTIFY changed)
    Q_PROPERTY(QString passwordHint READ passwordHint NOTIFY changed)
    Q_PROPERTY(bool showsNickname READ showsNickname NOTIFY changed)
    Q_PROPERTY(bool showsNewPasswords READ showsNewPasswords NOTIFY changed)
    Q_PROPERTY(QString codeSentText READ codeSentText NOTIFY changed)
    // Empty when the link is not shown.
    Q_PROPERTY(QString registerToggleText READ registerToggleText NOTIFY changed)
    Q_PROPERTY(QString resetToggleText READ resetToggleText NOTIFY changed)
    Q_PROPERTY(bool showsBackToSignIn READ showsBackToSignIn NOTIFY changed)
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY changed)

public:
    explicit EmailAuthViewModel(QObject *parent = nullptr);

    const QString &email() const { return m_email; }
    void setEmail(const QString &text) { setField(m_email, text); }
    const QString &password() const { return m_password; }
    void setPassword(const QString &text) { setField(m_password, text); }
    const QString &passwordConfirm() const { return m_passwordConfirm; }
    void setPasswordConfirm(const QString &text) { setField(m_passwordConfirm, text); }
    const QString &nickname() const { return m_nickname; }
    void setNickname(const QString &text) { setField(m_nickname, text); }
    const QString &otpCode() const { return m_otpCode; }
    void setOtpCode(const QString &text) { setField(m_otpCode, text); }

    bool registerMode() const { return m_register; }
    bool resetMode() const { return m_reset; }
    bool codeStep() const { return m_codeStep; }
    const QString &pendingOtpId() const { return m_pendingOtpId; }
    QString title() const;
    bool showsPassword() const { return !m_codeStep && !m_reset; }
    QString passwordHint() const;
    bool showsNickname() const { return !m_codeStep && m_register; }
    bool showsNewPasswords() const { return m_codeStep && m_reset; }
    QString codeSentText() const;
    QString registerToggleText() const;
    QString resetToggleText() const;
    bool showsBackToSignIn() const { return m_codeStep && m_reset; }
    QString primaryText() const;

    Q_INVOKABLE void submit() { runSubmit(); }
    Q_INVOKABLE void resendCode() { runResend(); }
    // "No account? Register" / "Already have an account? Sign in".
    Q_INVOKABLE void toggleRegister();
    // "Forgot password?" / "Back to sign in" outside the code step.
    Q_INVOKABLE void toggleReset();
    // "Back to sign in": sign-in mode, keeping the e-mail and the typed password.
    Q_INVOKABLE void goLogin();

    // The same, for callers that wait (tests). Failures land in errorText.
    QCoro::Task<> runSubmit();
    QCoro::Task<> runResend();

signals:
    void signedIn();

private:
    // Checks the cooldown, has a code sent, then enters the code step; raises on failure.
    QCoro::Task<> requestCode();
    void enterCodeStep(const QString &otpId);
    void showError(const std::exception_ptr &error);

    QString m_email, m_password, m_passwordConfirm, m_nickname, m_otpCode;
    bool m_register = false;
    bool m_reset = false;
    bool m_codeStep = false;
    QString m_pendingOtpId;
};
