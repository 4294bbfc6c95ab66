#pragma once

#include "data/sync/pocketbase_client.h"
#include "data/sync/sync_backend_config.h"
#include "domain/mail/mail_message.h"

#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QCoro/QCoroTask>

// One pull of system mails: the usable mails in the reply's order, and whether the server offers
// system mail at all.
struct SystemMailPull {
    QList<MailMessage> mails;
    bool supported = true;
};

class SystemMailRemoteSource {
public:
    virtual ~SystemMailRemoteSource() = default;
    // Raises on every failure except the server saying it has no system-mail route.
    virtual QCoro::Task<SystemMailPull> pull() = 0;
};

// The usable mails under "items" (a list), else under "mails"; elements that are not usable
// messages are dropped.
QList<MailMessage> parseSystemMails(const QJsonValue &reply);

// GET /api/system-mails on the configured PocketBase server, through its shared client (which adds
// the session's token). A 404 or 501 marks the source unsupported for as long as it lives.
class PocketBaseSystemMailSource final : public SystemMailRemoteSource {
public:
    explicit PocketBaseSystemMailSource(SyncBackendConfig config);
    // With a given client (tests, or a caller that holds one already).
    PocketBaseSystemMailSource(SyncBackendConfig config, SharedFuture<std::shared_ptr<PocketBaseClient>> client);

    QCoro::Task<SystemMailPull> pull() override;
    bool isMarkedUnsupported() const { return m_unsupported; }

private:
    SyncBackendConfig m_config;
    SharedFuture<std::shared_ptr<PocketBaseClient>> m_client;
    bool m_unsupported = false;
};
