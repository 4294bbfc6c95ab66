/*
 * Turns the supervisor actions into scripted replies. An override notes its call through record(),
 * then passes a result built from the answer fields to later(), which returns it at once or parks
 * it until released is emitted. A test sets the answer fields before the action runs, because the
 * result is put together at the moment of the call. With holding set, the order is: trigger the
 * action, look at the pending screen, then call release().
 */
#pragma once

#include "application/supervisor/tobbin_actions.h"

#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>
#include <QCoro/QCoroSignal>

// The root's supervisor actions for screen tests, in QML as FakeTobbinActions (import
// Quillmere.Testing after registerType()). Records each call as "op:argument" and answers with
// the answer properties; while `holding` the answers wait for release().
class FakeTobbinActions : public TobbinActions {
    Q_OBJECT
    Q_PROPERTY(QStringList calls MEMBER calls NOTIFY callsChanged)
    Q_PROPERTY(bool holding MEMBER holding)
    Q_PROPERTY(bool answer MEMBER answer)  // stop, interrupt, steer, reassign
    Q_PROPERTY(QString queueMessage MEMBER queueMessage)
    Q_PROPERTY(QString queueFailure MEMBER queueFailure)
    Q_PROPERTY(QString reassignText MEMBER reassignText)
    Q_PROPERTY(bool checkRan MEMBER checkRan)
    Q_PROPERTY(QString checkFailure MEMBER checkFailure)
    Q_PROPERTY(QString deleteRefusal MEMBER deleteRefusal)
    Q_PROPERTY(QString deleteFailure MEMBER deleteFailure)
    Q_PROPERTY(int releaseCount MEMBER releaseCount)
    Q_PROPERTY(QString releaseFailure MEMBER releaseFailure)

public:
    using TobbinActions::TobbinActions;

    static void registerType() { qmlRegisterType<FakeTobbinActions>("Quillmere.Testing", 1, 0, "FakeTobbinActions"); }

    QCoro::QmlTask queue(const QString &todoId, const QString &workerId) override {
        record(QStringLiteral("queue:") + workerId);
        return later(QVariantMap{{QStringLiteral("message"), queueMessage}, {QStringLiteral("failure"), queueFailure}});
    }
    // The comma operator runs record() before later(), so the call is in the log even while its
    // answer is held.
    QCoro::QmlTask stop(const QString &todoId) override { return record(QStringLiteral("stop:") + todoId), later(answer); }
    QCoro::QmlTask interrupt(const QString &todoId) override { return record(QStringLiteral("interrupt:") + todoId), later(answer); }
    QCoro::QmlTask steer(const QString &todoId, const QString &note) override {
        return record(QStringLiteral("steer:") + note), later(answer);
    }
    // The `answer` field becomes "reassigned" in the map, and the requested worker id is echoed
    // back, so a screen can tell which worker the reply belongs to.
    QCoro::QmlTask reassign(const QString &todoId, const QString &workerId) override {
        record(QStringLiteral("reassign:") + workerId);
        return later(QVariantMap{{QStringLiteral("reassigned"), answer},
                                 {QStringLiteral("message"), reassignText},
                                 {QStringLiteral("workerId"), workerId}});
    }
    QCoro::QmlTask deleteWorker(const QString &workerId) override {
        record(QStringLiteral("delete:") + workerId);
        return later(
            QVariantMap{{QStringLiteral("refusal"), deleteRefusal}, {QStringLiteral("failure"), deleteFailure}});
    }
    QCoro::QmlTask releaseTasks(const QString &workerId) override {
        record(QStringLiteral("release:") + workerId);
        return later(
            QVariantMap{{QStringLiteral("released"), releaseCount}, {QStringLiteral("failure"), releaseFailure}});
    }
    QCoro::QmlTask checkStatus(const QString &workerId) override {
        record(QStringLiteral("check:") + workerId);
        return later(QVariantMap{{QStringLiteral("ran"), checkRan},
                                 {QStringLiteral("failure"), checkFailure},
                                 {QStringLiteral("workerId"), workerId}});
    }

    // Lets the held answers through.
    Q_INVOKABLE void release() { emit released(); }

    QStringList calls;
    // Read when an action is called. Clearing it later does not free calls that already wait; they
    // still need release().
    bool holding = false;
    bool answer = true;
    QString queueMessage;
    QString queueFailure;
    QString reassignText;
    bool checkRan = true;
    QString checkFailure;
    QString deleteRefusal;
    QString deleteFailure;
    int releaseCount = 0;
    QString releaseFailure;

signals:
    void callsChanged();
    void released();

private:
    // Appending from C++ bypasses the property system, so the change signal has to be emitted by
    // hand for QML bindings on `calls` to update.
    void record(const QString &call) {
        calls.append(call);
        emit callsChanged();
    }
    // Takes the value by copy into the coroutine, so a held call answers with what the fields said
    // when it was made, even if the test changes them before release().
    QCoro::Task<QVariant> later(QVariant value) {
        // One released signal resumes all calls waiting at that moment. As `holding` stays set, a
        // call made afterwards waits for the next release().
        if (holding) co_await qCoro(this, &FakeTobbinActions::released);
        co_return value;
    }
};
