/*
 * Builds the address of the QR login page and reads the code and state back from the link that
 * returns. Both directions use form encoding, where a blank travels as "+".
 */
#include "data/sync/wechat_oauth.h"

#include <QtCore/QUrlQuery>

namespace {
QString formValue(const QString &value) {
    // A real plus is already "%2B" by now, so "a b+c" becomes "a+b%2Bc".
    return QString::fromLatin1(QUrl::toPercentEncoding(value)).replace(QLatin1String("%20"), QLatin1String("+"));
}

// Query values decode as form values: "+" is a blank.
std::optional<QString> queryValue(const QUrlQuery &query, const QString &key) {
    if (!query.hasQueryItem(key)) return std::nullopt;
    QString raw = query.queryItemValue(key, QUrl::FullyEncoded);
    // Must come before percent-decoding, or a decoded "%2B" would turn into a blank too.
    raw.replace(QLatin1Char('+'), QLatin1String("%20"));
    return QUrl::fromPercentEncoding(raw.toLatin1());
}
}  // namespace

QUrl WeChatOAuth::authorizeUri(const QString &state) const {
    const QString redirect = QStringLiteral("https://") + m_config.callbackHost + QStringLiteral("/wechat/callback");
    const QString query = QStringLiteral("appid=") + formValue(m_config.appId) + QStringLiteral("&redirect_uri=") +
                          formValue(redirect) + QStringLiteral("&response_type=code&scope=snsapi_login&state=") +
                          formValue(state);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_config.openPlatformHost);
    url.setPath(QStringLiteral("/connect/qrconnect"));
    // The values are already encoded, so the query is handed over in strict mode.
    url.setQuery(query, QUrl::StrictMode);
    url.setFragment(QStringLiteral("wechat_redirect"));
    return url;
}

std::optional<WeChatOAuthCallback> WeChatOAuth::parse(const QUrl &link) {
    const QUrlQuery query(link);
    // The fallback applies only when the preferred key is absent. A present but empty
    // "wechat_code" hides "code", and the link gives no callback.
    const auto pick = [&](const char *preferred, const char *fallback) {
        if (auto v = queryValue(query, QLatin1String(preferred))) return v;
        return queryValue(query, QLatin1String(fallback));
    };
    const QString code = pick("wechat_code", "code").value_or(QString()).trimmed();
    if (code.isEmpty()) return std::nullopt;
    return WeChatOAuthCallback{code, pick("wechat_state", "state").value_or(QString()).trimmed()};
}

bool WeChatOAuth::isDesktopCallback(const QUrl &link) {
    if (link.host() == QLatin1String("wechat")) return true;
    const QString path = link.path();
    if (path == QLatin1String("/wechat")) return true;
    // Whole segments are compared: "/login/wechat" matches, "/wechat-help" does not.
    return path.split(QLatin1Char('/')).contains(QLatin1String("wechat"));
}
