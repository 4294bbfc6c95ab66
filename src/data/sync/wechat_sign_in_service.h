#pragma once

#include "core/wechat_auth_config.h"
#include "data/sync/wechat_oauth.h"
#include "core/app_error.h"

#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

class PreferenceStore;
class UrlLauncher;

struct WeChatSignInResult {
    QString code;  // the authorisation code
};

// A waiting sign-in was given up: a newer one superseded it, or no callback came in time.
class WeChatSignInCanceledException : public QuillmereException {
public:
    WeChatSignInCanceledException() : QuillmereException(QStringLiteral("WeChat sign-in canceled")) {}
};

// The desktop WeChat sign-in: opens the QR login page in the system browser and waits for the
// callback link that the maker's page opens in the application.
//
// A callback is taken only when it carries the state of the sign-in this device started last and
// has not finished yet, so a link someone else crafted (with their own authorisation code) cannot
// sign this device into their account. That state is kept in the preference store, when one is
// attached, so the callback that starts the application after a restart still completes.
class WeChatSignInService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{180000};

    explicit WeChatSignInService(WeChatAuthConfig config = WeChatAuthConfig::current(), QObject *parent = nullptr);
    ~WeChatSignInService() override;

    const WeChatAuthConfig &config() const { return m_config; }

    // Returns a non-empty code or raises: AppError(authWechatUnavailable) without an application
    // id, AppError(authWechatFailed) when the browser cannot be opened, and
    // WeChatSignInCanceledException when superseded or timed out.
    QCoro::Task<WeChatSignInResult> authenticate();
    // Offers an incoming app link; true when it is a WeChat callback (taken or refused).
    bool completeDesktopCallback(const QUrl &link);
    // The callback that arrived while no sign-in waited; the slot is emptied.
    std::optional<WeChatOAuthCallback> takePendingCallback();

    bool isWaiting() const;
    const std::optional<QString> &expectedState() const { return m_expectedState; }

    // Where links are opened; by default the application's external-link launcher.
    void setUrlLauncher(std::shared_ptr<UrlLauncher> launcher) { m_launcher = std::move(launcher); }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // Remembers the started sign-in's state across runs; reads a state kept by an earlier run.
    void setPreferenceStore(std::shared_ptr<PreferenceStore> store);

    static const QString &pendingStateKey();

private:
    class Wait;

    static QString oauthNonce();
    void rememberPendingState(const std::optional<QString> &state);
    bool openInBrowser(const QUrl &url);

    WeChatAuthConfig m_config;
    std::shared_ptr<UrlLauncher> m_launcher;
    std::shared_ptr<PreferenceStore> m_store;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;

    std::optional<QString> m_expectedState;
    std::shared_ptr<Wait> m_wait;
    std::optional<WeChatOAuthCallback> m_keptCallback;
    // The state of the last sign-in started and not finished; a kept callback must carry it.
    std::optional<QString> m_pendingState;
};

// The one WeChat sign-in service of the run.
std::shared_ptr<WeChatSignInService> sharedWeChatSignInService();
