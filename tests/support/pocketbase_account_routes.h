#pragma once

#include "support/pocketbase_emulator.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <optional>

// The account server's own routes under "/api/quillmere/" on an emulator: WeChat sign-in and
// unlinking, linked sign-in methods, password reset by code, binding an e-mail address, account
// deletion. Also makes the password sign-in refuse unverified addresses, as that server does.
// A WeChat link is the user field "wechat" (true when linked). The supervisor's claim route grants
// a user's task to the first device and worker that claim it, again to that same pair, and refuses
// everybody else with "NOT_CLAIMABLE".
class PocketBaseAccountRoutes {
public:
    explicit PocketBaseAccountRoutes(PocketBaseEmulator &server);

    // An authorisation code WeChat would hand out: for that user, or (none) for a new WeChat-only user.
    void addWeChatCode(const QString &code, const std::optional<QString> &userId = std::nullopt);
    void linkWeChat(const QString &userId, bool linked = true);

    static QJsonObject providersOf(const QJsonObject &user);

private:
    PocketBaseEmulator &m_server;
    QHash<QString, std::optional<QString>> m_weChatCodes;
    QHash<QString, std::pair<QString, QString>> m_claims;  // user + task -> device, worker
};
