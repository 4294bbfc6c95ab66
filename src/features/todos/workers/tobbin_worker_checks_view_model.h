#pragma once

#include "domain/tobbin/tobbin_worker.h"
#include "domain/tobbin/tobbin_worker_diagnostics.h"
#include "domain/tobbin/tobbin_worker_presence.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>

class AppLocalizations;
class TobbinWorkersController;

// One row of the self-check sheet, as shown.
struct TobbinWorkerCheckRow {
    TobbinWorkerCheckItem item;
    QString label;
    QString detail;
    QString actionKey;  // "chooseWorkspace", "launch", "refreshStatus", "openAgentGuide"; "" without an action
    QString actionLabel;

    // The rows of the desktop checks of a worker with that status, in their order.
    static QList<TobbinWorkerCheckRow> build(const AppLocalizations &texts, const TobbinWorkerStatusDescription &status,
                                             const TobbinWorker &worker);
    // The heartbeat's local time of day in the UI language, on the clock the system uses.
    static QString heartbeatTime(const AppLocalizations &texts, const Instant &at, bool twentyFourHour);
};

// The self-check sheet of one worker: the rows are a snapshot taken when it opens and do not
// follow later status changes. A row's button closes the sheet and hands its action to the page.
class TobbinWorkerChecksViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(TobbinWorkersController *workers READ workers WRITE setWorkers NOTIFY workersChanged)
    Q_PROPERTY(QString workerId READ workerId NOTIFY snapshotChanged)
    Q_PROPERTY(QString title READ title NOTIFY snapshotChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY snapshotChanged)
    Q_PROPERTY(bool allSet READ allSet NOTIFY snapshotChanged)
    // [{ key, state ("ok", "attention", "blocked"), label, detail, actionKey, actionLabel }]
    Q_PROPERTY(QVariantList rows READ rows NOTIFY snapshotChanged)

public:
    using QObject::QObject;

    TobbinWorkersController *workers() const { return m_workers; }
    void setWorkers(TobbinWorkersController *workers);
    QString workerId() const { return m_workerId; }
    QString title() const { return m_title; }
    QString summary() const { return m_summary; }
    bool allSet() const { return m_openCount == 0; }
    QVariantList rows() const { return m_rows; }

    // Takes the snapshot of the worker's rows; false when there is no such worker.
    Q_INVOKABLE bool open(const QString &workerId);

signals:
    void workersChanged();
    void snapshotChanged();

private:
    QPointer<TobbinWorkersController> m_workers;
    QString m_workerId;
    QString m_title;
    QString m_summary;
    int m_openCount = 0;
    QVariantList m_rows;
};
