#pragma once

#include "core/wechat_auth_config.h"

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <optional>

// What the maker's callback page hands back through an app link.
struct WeChatOAuthCallback {
    QString code;   // never empty
    QString state;  // may be empty

    friend bool operator==(const WeChatOAuthCallback &, const WeChatOAuthCallback &) = default;
};

// The pieces of the WeChat web (QR) login that need no state.
class WeChatOAuth {
public:
    explicit WeChatOAuth(WeChatAuthConfig config = WeChatAuthConfig::current()) : m_config(std::move(config)) {}

    // The QR login page that sends the browser back to our callback page with `state`.
    QUrl authorizeUri(const QString &state) const;

    // The platform word every state starts with.
    static QString oauthPlatform() { return QStringLiteral("windows"); }
    static QString stateFor(const QString &nonce) { return oauthPlatform() + QLatin1Char('.') + nonce; }

    // Code from "wechat_code" (else "code"), state from "wechat_state" (else "state"), both trimmed;
    // none when the code is empty.
    static std::optional<WeChatOAuthCallback> parse(const QUrl &link);
    // Host "wechat", path "/wechat", or a path segment "wechat".
    static bool isDesktopCallback(const QUrl &link);

private:
    WeChatAuthConfig m_config;
};
