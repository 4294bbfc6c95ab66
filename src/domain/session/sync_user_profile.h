#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <optional>

// The signed-in user. The empty profile (nothing set) means nobody is signed in.
struct SyncUserProfile {
    std::optional<QString> id;
    std::optional<QString> email;  // only an address the user owns
    std::optional<QString> name;

    static SyncUserProfile empty() { return {}; }
    // From a PocketBase user record: a private-relay address is no own e-mail; a record without a
    // name gives "".
    static SyncUserProfile fromPocketBaseRecord(const QJsonObject &record);
    // From a stored session alone: the record when it has an id, else the token's user id only.
    static SyncUserProfile fromStoredSession(const std::optional<QJsonObject> &record,
                                             const std::optional<QString> &tokenUserId);

    bool isEmpty() const { return !id && !email && !name; }
    friend bool operator==(const SyncUserProfile &, const SyncUserProfile &) = default;
};

// The account's linked sign-in methods.
struct SyncAuthProviders {
    bool apple = false;
    bool google = false;
    bool wechat = false;
    bool hasOwnEmail = false;
    bool canUnlinkApple = false;
    bool canUnlinkGoogle = false;
    bool canUnlinkWeChat = false;

    // Nothing linked, or nothing known.
    static SyncAuthProviders none() { return {}; }
    // Only the JSON value true counts as true.
    static SyncAuthProviders fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    friend bool operator==(const SyncAuthProviders &, const SyncAuthProviders &) = default;
};
