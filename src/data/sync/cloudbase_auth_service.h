#pragma once

#include "core/clock.h"
#include "data/sync/cloudbase_client.h"
#include "data/sync/sync_backend_config.h"
#include "domain/session/sync_user_profile.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

// The account service of a CloudBase backend: the current user, finishing a sign-in by e-mailed
// code, and the nickname. Failures are StateErrors with a message for the screens.
class CloudBaseAuthService {
public:
    // The verification step a code request leaves behind: takes the code, answers with the user.
    using CodeVerifier = std::function<QCoro::Task<CloudBaseAuthAnswer>(QString token)>;

    explicit CloudBaseAuthService(SyncBackendConfig config, std::shared_ptr<Clock> clock = Clock::system());

    QCoro::Task<SyncUserProfile> currentUserProfile();
    QCoro::Task<std::optional<QString>> currentUserId();
    // The signed-in user's id.
    QCoro::Task<QString> verifyEmailOtp(QString code);
    QCoro::Task<> updateUserName(QString name);

    // Set by a request for an e-mailed code.
    void setPendingCodeVerifier(CodeVerifier verifier) { m_verifier = std::move(verifier); }

    // The user of a session read's data ("user", else the session's "user"); empty without an id.
    static SyncUserProfile profileFromSessionData(const QJsonObject &data);

private:
    QCoro::Task<SyncUserProfile> readProfile(std::shared_ptr<CloudBaseApp> app);

    CloudBaseEnvironment m_environment;
    std::shared_ptr<Clock> m_clock;
    CodeVerifier m_verifier;
};
