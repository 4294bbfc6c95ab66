#pragma once

#include "application/state/settings_follower.h"
#include "application/state/screen_services.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

class ColdArchiveController;
class SettingsController;

// The local data card: backup export and import through the root, with their outcome in a snack
// bar, and the cold archive's entry. A page closed while a callback runs gets no message. An
// import asks for the page's confirmation once the backup is read (importConfirmRequested, answered
// by answerImport), so the question can name the settings the backup will change.
class LocalDataViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/cold_archive_controller.h")
    Q_MOC_INCLUDE("application/state/settings_controller.h")

    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY inputsChanged)
    Q_PROPERTY(ColdArchiveController *coldArchive READ coldArchive WRITE setColdArchive NOTIFY inputsChanged)
    Q_PROPERTY(ScreenServices *actions READ actions WRITE setActions NOTIFY inputsChanged)
    Q_PROPERTY(QString importHint READ importHint NOTIFY textsChanged)
    // The archive entry's subtitle: the count, or the full text at capacity.
    Q_PROPERTY(QString archiveSubtitle READ archiveSubtitle NOTIFY textsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit LocalDataViewModel(QObject *parent = nullptr);

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    ColdArchiveController *coldArchive() const { return m_archive; }
    void setColdArchive(ColdArchiveController *archive);
    ScreenServices *actions() const { return m_actions; }
    void setActions(ScreenServices *actions);

    QString importHint() const;
    QString archiveSubtitle() const;
    static QString archiveSubtitleFor(int count);
    bool busy() const { return m_busy; }

    // No confirmation for export; import asks through importConfirmRequested.
    Q_INVOKABLE void exportData();
    Q_INVOKABLE void importData();
    // The page's answer to importConfirmRequested: true imports, false cancels.
    Q_INVOKABLE void answerImport(bool confirmed);
    // The import's question for a backup carrying `settings`: what an import does, and every
    // setting of this device it will change, with the value it takes.
    QString importConfirmText(const ImportedSettings &settings) const;
    Q_INVOKABLE void restoreArchived(const QString &todoId);
    // After the page's confirmation.
    Q_INVOKABLE void deleteArchived(const QString &todoId);

    // The same, for callers that wait (tests).
    QCoro::Task<> runExport();
    QCoro::Task<> runImport();
    QCoro::Task<> runRestore(QString todoId);
    QCoro::Task<> runDelete(QString todoId);

signals:
    void inputsChanged();
    void textsChanged();
    void busyChanged();
    void snackBarRequested(const QString &text);
    void importConfirmRequested(const QString &text);
    void importAnswered(bool confirmed);

private:
    QCoro::Task<> reportOutcome(QCoro::Task<QString> step, QString failureKey);
    QCoro::Task<bool> confirmImport(ImportedSettings settings);
    QCoro::Task<std::optional<Todo>> archivedTodo(QString id) const;
    void setBusy(bool busy);

    QPointer<SettingsController> m_settings;
    QPointer<ColdArchiveController> m_archive;
    QPointer<ScreenServices> m_actions;
    SettingsFollower m_settingsFollower;
    QMetaObject::Connection m_archiveConnection;
    bool m_busy = false;
    std::optional<bool> m_importAnswer;
};
