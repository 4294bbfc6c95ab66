#pragma once

#include <QtCore/QString>

// The WeChat Open Platform application of the maker's app, and where its QR login lives.
struct WeChatAuthConfig {
    QString appId;
    QString openPlatformHost;  // the QR login page's host
    QString callbackHost;      // the maker's page WeChat sends the browser back to

    // The values this build was made with.
    static WeChatAuthConfig current();

    // WeChat application ids begin with "wx"; anything else means the build has none.
    bool isWebConfigured() const { return appId.startsWith(QLatin1String("wx")); }
};
