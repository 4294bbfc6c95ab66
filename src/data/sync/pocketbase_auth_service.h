#pragma once

#include "data/sync/pocketbase_auth_errors.h"
#include "data/sync/sync_backend_config.h"
#include "domain/session/sync_user_profile.h"

#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>

class PocketBaseClient;

// The account operations on the PocketBase server of one backend configuration. The session lives
// in the server's shared client; this service changes it only through the client's session store.
// Input checks run before anything is sent; server failures become AppErrors (see
// describePocketBaseAuthError), other failures pass through.
class PocketBaseAuthService {
public:
    explicit PocketBaseAuthService(SyncBackendConfig config);

    const SyncBackendConfig &config() const { return m_config; }

    // The signed-in user's id. Raises PocketBaseEmailNotVerifiedException for an unverified address.
    QCoro::Task<QString> signInWithPassword(QString email, QString password);
    // Creates the account and has a code e-mailed; returns the code id.
    QCoro::Task<QString> registerWithPassword(QString email, QString name, QString password);
    QCoro::Task<QString> requestEmailOtp(QString email);
    QCoro::Task<QString> confirmEmailOtp(QString code, QString otpId);
    QCoro::Task<> resetPasswordWithOtp(QString code, QString otpId, QString password, QString passwordConfirm);
    QCoro::Task<QString> signInWithWeChat(QString code);
    // Offline (or on any failure but 401/403) the stored user; 401/403 signs out locally.
    QCoro::Task<SyncUserProfile> currentUserProfile();
    QCoro::Task<SyncAuthProviders> fetchAuthProviders();
    QCoro::Task<> updateUserName(QString name);
    QCoro::Task<> requestBindEmail(QString email);
    QCoro::Task<> confirmBindEmail(QString code, QString email, QString password, QString passwordConfirm);
    QCoro::Task<SyncAuthProviders> unlinkWeChat();
    QCoro::Task<> deleteAccount();
    QCoro::Task<> signOut();

    static constexpr int kMinPasswordLength = 8;
    static constexpr int kMaxNameLength = 32;

private:
    QCoro::Task<std::shared_ptr<PocketBaseClient>> client() const;

    SyncBackendConfig m_config;
};

// Google sign-in is not offered on this platform.
class GoogleSignInService {
public:
    // Always raises a StateError.
    QCoro::Task<> authenticate();
};
