#pragma once

#include "core/json/ordered_json_object.h"

#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QString>
#include <QCoro/QCoroTask>

// What a granted claim answers.
struct TobbinClaimResult {
    QString taskId;
    QString executionId;
    QString status;
};

// The backend's claim call: it grants one queued supervisor task to one device and worker, so two
// desktops never run the same task. A refusal or failure raises; a refusal's text carries one of
// the refusal markers.
class TobbinClaimGateway {
public:
    virtual ~TobbinClaimGateway() = default;

    virtual QCoro::Task<TobbinClaimResult> claim(QString deviceId, QString executionId, QString taskId,
                                                 QString workerId) = 0;

    // {"taskId","executionId","deviceId","workerId"}; no "workerId" for a blank worker id.
    static OrderedJsonObject requestBody(const QString &deviceId, const QString &executionId, const QString &taskId,
                                         const QString &workerId);
    // The reply's three required texts ("payload" is optional and unused). StateError when one is
    // missing or not text, and when the reply grants another task or execution than was asked for:
    // trusting it would run a task nobody claimed.
    static TobbinClaimResult readReply(const QJsonValue &reply, const QString &taskId, const QString &executionId);
    // "NOT_CLAIMABLE", "不可领取", "尚未确认", "已被领取" or "其它 Worker" in the text: the backend
    // refused, which is an answer rather than a fault.
    static bool isRefusal(const QString &errorText);
};
