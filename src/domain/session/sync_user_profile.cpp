/*
 * Builds the signed-in user's profile from a PocketBase record or a stored session, and converts
 * the sign-in flags to and from JSON. Input of the wrong type is no error: it reads as absent text
 * or as a false flag. fromStoredSession hands a record with an id to fromPocketBaseRecord and
 * otherwise falls back to the token's user id.
 */
#include "domain/session/sync_user_profile.h"

#include "domain/session/apple_account.h"

#include <QtCore/QJsonValue>

namespace {
std::optional<QString> textOf(const QJsonObject &o, const QString &key) {
    const QJsonValue v = o.value(key);
    // A missing key yields an undefined value, which fails this test just as null or a number
    // does.
    if (!v.isString()) return std::nullopt;
    return v.toString();
}
}  // namespace

SyncUserProfile SyncUserProfile::fromPocketBaseRecord(const QJsonObject &record) {
    SyncUserProfile p;
    p.id = textOf(record, QStringLiteral("id"));
    if (const auto email = textOf(record, QStringLiteral("email")); email && hasOwnEmail(email)) p.email = email;
    p.name = textOf(record, QStringLiteral("name")).value_or(QString());
    return p;
}

SyncUserProfile SyncUserProfile::fromStoredSession(const std::optional<QJsonObject> &record,
                                                   const std::optional<QString> &tokenUserId) {
    if (record && !textOf(*record, QStringLiteral("id")).value_or(QString()).isEmpty()) {
        return fromPocketBaseRecord(*record);
    }
    if (tokenUserId && !tokenUserId->isEmpty()) return SyncUserProfile{.id = *tokenUserId};
    return {};
}

SyncAuthProviders SyncAuthProviders::fromJson(const QJsonObject &json) {
    auto flag = [&](const char *key) {
        const QJsonValue v = json.value(QLatin1String(key));
        return v.isBool() && v.toBool();
    };
    // Filled by position, so this order must match the order in which the fields are declared;
    // swapping two would still compile.
    return {flag("apple"),          flag("google"),          flag("wechat"),         flag("hasOwnEmail"),
            flag("canUnlinkApple"), flag("canUnlinkGoogle"), flag("canUnlinkWeChat")};
}

QJsonObject SyncAuthProviders::toJson() const {
    return {{QStringLiteral("apple"), apple},
            {QStringLiteral("google"), google},
            {QStringLiteral("wechat"), wechat},
            {QStringLiteral("hasOwnEmail"), hasOwnEmail},
            {QStringLiteral("canUnlinkApple"), canUnlinkApple},
            {QStringLiteral("canUnlinkGoogle"), canUnlinkGoogle},
            {QStringLiteral("canUnlinkWeChat"), canUnlinkWeChat}};
}
