#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <exception>

// What the screens may ask of the supervisor: hand a todo over, stop it, talk to its run, move it
// to another worker, and look after the workers. The root implements it for the whole run.
//
// Every operation answers once, through the returned task (QML: `actions.stop(id).then(ok => ...)`).
// An unknown todo or worker answers as a refusal; a failure answers as a refusal with its
// localised text. Once this object is gone a pending operation answers nothing, and an answer
// handed to a QML object's own function (`.then(page.showStopped)`) is dropped once that object
// is gone: the lifetimes are the guard, no caller keeps a flag of its own.
class TobbinActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root's supervisor actions are reached through QuillmereAppState.tobbinActions.")

public:
    // Answers queueNoWorker and queueAlreadyRunning stand for themselves; the screen says them in
    // its own words.
    static inline const QString kNoAvailableWorker = QStringLiteral("__TOBBIN_NO_AVAILABLE_WORKER__");
    static inline const QString kAlreadyRunning = QStringLiteral("__TOBBIN_TASK_ALREADY_RUNNING__");

    explicit TobbinActions(QObject *parent = nullptr);
    ~TobbinActions() override;

    // The text for the user (or one of the two markers above); empty workerId: none picked.
    Q_INVOKABLE virtual QCoro::QmlTask queue(const QString &todoId, const QString &workerId) = 0;
    // Stop queueing: true once the todo is back in "To dispatch".
    Q_INVOKABLE virtual QCoro::QmlTask stop(const QString &todoId) = 0;
    Q_INVOKABLE virtual QCoro::QmlTask interrupt(const QString &todoId) = 0;  // true: sent
    Q_INVOKABLE virtual QCoro::QmlTask steer(const QString &todoId, const QString &note) = 0;  // true: sent
    // {reassigned, message, workerId}: the message says what happened to the old run and the queue.
    Q_INVOKABLE virtual QCoro::QmlTask reassign(const QString &todoId, const QString &workerId) = 0;
    // {refusal, failure}: the refusal is empty once the worker is deleted (its queued tasks are
    // taken off it first); the failure is the localised error of a delete that failed.
    Q_INVOKABLE virtual QCoro::QmlTask deleteWorker(const QString &workerId) = 0;
    // {released, failure}: the number of queued tasks taken off the worker, and the localised error
    // of a release that failed (a failure is never "none to release").
    Q_INVOKABLE virtual QCoro::QmlTask releaseTasks(const QString &workerId) = 0;
    // Empty workerId: every local worker. {ran, failure, workerId}: ran is false when refused (a
    // check runs, or within 5 s of the last manual refresh).
    Q_INVOKABLE virtual QCoro::QmlTask checkStatus(const QString &workerId) = 0;
    // Opens a todo's execution report over whichever page is shown (reportRequested).
    Q_INVOKABLE void openReport(const QString &todoId, bool followUp = true);

signals:
    void reportRequested(const QString &todoId, bool followUp);

protected:
    // The answer of `work` for QML, `toValue(result)`, or `refusal` (with the localised failure
    // under "failure" when the refusal is a map, else the failure dropped). Nothing once `self` is
    // gone.
    template <typename T, typename ToValue, typename Localise>
    static QCoro::Task<QVariant> answer(QPointer<TobbinActions> self, QCoro::Task<T> work, ToValue toValue,
                                        QVariant refusal, Localise localise) {
        QVariant out;
        try {
            out = toValue(co_await std::move(work));
        } catch (...) {
            if (!self) throw;
            out = refusal;
            if (out.typeId() == QMetaType::QVariantMap) {
                QVariantMap map = out.toMap();
                map.insert(QStringLiteral("failure"), localise(std::current_exception()));
                out = map;
            }
        }
        if (!self) throw Gone();
        co_return out;
    }
    // A result that is already known.
    static QCoro::Task<QVariant> ready(QVariant value);

private:
    // Ends an answer whose actions object is gone: QML's `.then` is then never called.
    struct Gone : std::exception {};
};
