#include "features/settings/sync_login_view_model.h"

#include "application/state/settings_controller.h"
#include "data/sync/wechat_sign_in_service.h"
#include "features/settings/auth_error_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

namespace {
const AppLocalizations &texts() { return LocalizationState::instance()->current(); }
}  // namespace

SyncLoginViewModel::SyncLoginViewModel(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, &SyncLoginViewModel::changed);
}

void SyncLoginViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    m_settingsFollower.follow(
        settings,
        {&SettingsController::accountRegionChanged, &SettingsController::isSyncAuthenticatingChanged,
         &SettingsController::showsWeChatSignInChanged},
        this, &SyncLoginViewModel::changed);
    emit settingsChanged();
    emit changed();
}

bool SyncLoginViewModel::isChina() const { return m_settings && m_settings->accountRegion() == AccountRegion::china; }

QString SyncLoginViewModel::productNameFor(bool china) {
    return texts().text(china ? QStringLiteral("syncLoginProductChina")
                              : QStringLiteral("syncLoginProductInternational"));
}

QString SyncLoginViewModel::productName() const { return productNameFor(isChina()); }

QString SyncLoginViewModel::switchText() const {
    return texts().text(QStringLiteral("syncLoginSwitchTo"), {{QStringLiteral("name"), productNameFor(!isChina())}});
}

bool SyncLoginViewModel::showsAppleSignIn() const { return m_settings && m_settings->showsAppleSignIn(); }
bool SyncLoginViewModel::showsGoogleSignIn() const { return m_settings && m_settings->showsGoogleSignIn(); }
bool SyncLoginViewModel::showsWeChatSignIn() const { return m_settings && m_settings->showsWeChatSignIn(); }
bool SyncLoginViewModel::busy() const { return m_settings && m_settings->isSyncAuthenticating(); }

void SyncLoginViewModel::setErrorText(const QString &text) {
    if (text == m_errorText) return;
    m_errorText = text;
    emit changed();
}

void SyncLoginViewModel::switchRegion() {
    // The controller itself refuses while a user is signed in.
    if (!m_settings || busy()) return;
    m_settings->setAccountRegion(toggledAccountRegion(m_settings->accountRegion()));
}

QCoro::Task<> SyncLoginViewModel::runWeChat() {
    if (!m_settings || busy()) co_return;
    QPointer self(this);
    setErrorText({});
    std::exception_ptr failure;
    bool canceled = false;
    try {
        auto work = m_settings->signInWithWeChat();
        co_await work;
    } catch (const WeChatSignInCanceledException &) {
        canceled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || canceled) co_return;
    if (failure)
        setErrorText(authErrorText(failure));
    else
        emit finished();
}

QCoro::Task<> SyncLoginViewModel::runConsumeRedirect() {
    if (!m_settings) co_return;
    QPointer self(this);
    std::exception_ptr failure;
    bool completed = false;
    try {
        auto work = m_settings->completeWeChatWebRedirectIfPresent();
        completed = co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure)
        setErrorText(authErrorText(failure));
    else if (completed)
        emit finished();
}

// ---- one-time-code dialog ---------------------------------------------------------------------------------

SyncLoginOtpViewModel::SyncLoginOtpViewModel(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &SyncLoginOtpViewModel::changed);
}

void SyncLoginOtpViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    m_settingsFollower.stop();
    m_settings = settings;
    m_settingsFollower.follow(settings, {&SettingsController::isSyncAuthenticatingChanged}, this,
                              &SyncLoginOtpViewModel::changed);
    emit settingsChanged();
    emit changed();
}

void SyncLoginOtpViewModel::setEmail(const QString &text) {
    if (text == m_email) return;
    m_email = text;
    emit fieldsChanged();
}

void SyncLoginOtpViewModel::setCode(const QString &text) {
    if (text == m_code) return;
    m_code = text;
    emit fieldsChanged();
}

bool SyncLoginOtpViewModel::busy() const { return m_settings && m_settings->isSyncAuthenticating(); }

QString SyncLoginOtpViewModel::primaryText() const {
    if (busy()) return texts().text(m_codeSent ? QStringLiteral("authVerifying") : QStringLiteral("authSending"));
    return texts().text(m_codeSent ? QStringLiteral("authVerifyAndSignIn") : QStringLiteral("authSendEmailCode"));
}

QString SyncLoginOtpViewModel::codeSentText() const {
    return texts().text(QStringLiteral("authCodeSentTo"), {{QStringLiteral("email"), m_email}});
}

QCoro::Task<> SyncLoginOtpViewModel::runSubmit() {
    if (!m_settings || busy()) co_return;
    QPointer self(this);
    const bool verifying = m_codeSent;
    std::exception_ptr failure;
    try {
        auto work = verifying ? m_settings->verifyEmailOtp(m_code) : m_settings->requestEmailOtp(m_email);
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    // The localised text of the error, not its code's name.
    m_errorText = failure ? authErrorText(failure) : QString();
    if (!failure && !verifying) m_codeSent = true;
    emit changed();
    if (!failure && verifying) emit finished();
}
