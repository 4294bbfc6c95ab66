#pragma once

#include "application/state/account_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/settings_follower.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/models/list_model_base.h"
#include "core/clock.h"
#include "domain/tobbin/tobbin_worker.h"
#include "domain/tobbin/tobbin_worker_presence.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <memory>

class AppLocalizations;
class SettingsController;

// What a worker card may offer depends on how the page was opened: the home and list pages hand
// it the root's status check and task release, the todo editor neither.
struct TobbinWorkerCardContext {
    bool canCheckStatus = false;   // a status-check callback was given
    bool canReleaseTasks = false;  // a release callback was given
    bool canViewLogs = false;      // the log viewer can be opened
    bool signedIn = false;
};

// One worker card as the page shows it. The dot and the Start button follow the presence alone
// (presenceOnline); whether the worker may take new work (availability) is not their concern.
struct TobbinWorkerCard {
    TobbinWorker worker;
    TobbinWorkerStatusDescription status;
    bool presenceOnline = false;
    bool checking = false;   // a status check of this very worker runs
    bool launching = false;  // its Start runs
    int openCheckCount = 0;  // self-check rows that are not ok
    bool canCheckStatus = false;
    bool showsStart = false;
    bool showsStatusButton = false;
    // Menu entries in order, by key: "viewLogs", "openChecks", "launch", "releaseTasks", "delete".
    QStringList menu;
    QString tags;
    QString statusText;
    QString checksText;
    QString dotTone;  // "accent", "warning" or "muted"

    static TobbinWorkerCard build(const TobbinWorker &worker, const TobbinWorkerStatusDescription &status,
                                  bool checking, bool launching, const TobbinWorkerCardContext &context,
                                  const AppLocalizations &texts, const Clock &clock);
    friend bool operator==(const TobbinWorkerCard &, const TobbinWorkerCard &) = default;
};

// The worker cards of the page, in the controller's order.
class TobbinWorkerCardModel : public ListModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by TobbinSettingsPageViewModel")

public:
    enum Role {
        Id = Qt::UserRole + 1,
        Name,
        Tags,
        StatusText,
        DotTone,
        PresenceOnline,
        Checking,
        Launching,
        HasLocalWorkspace,
        OpenCheckCount,
        ChecksText,
        CanCheckStatus,
        ShowsStart,
        ShowsStatusButton,
        MenuEntries,  // [{ key, text, enabled }]
    };

    using ListModelBase::ListModelBase;

    void setCards(const QList<TobbinWorkerCard> &cards, bool canViewLogs);
    const QList<TobbinWorkerCard> &cards() const { return m_cards; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<TobbinWorkerCard> m_cards;
    bool m_canViewLogs = false;
};

// The supervisor's worker settings page: the worker cards, the launch of a worker's script, the
// texts of the page's messages and the rename of the supervisor. The root's operations (status
// check, delete, release) stay with the page's QML, which says here which of them it was given.
class TobbinSettingsPageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(SettingsController *settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // Whether anyone is signed in, which lets a worker without a local workspace be checked.
    Q_PROPERTY(AccountController *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(TobbinWorkersController *workersController READ workersController WRITE setWorkersController NOTIFY
                   workersControllerChanged)
    Q_PROPERTY(bool canCheckStatus READ canCheckStatus WRITE setCanCheckStatus NOTIFY contextChanged)
    Q_PROPERTY(bool canReleaseTasks READ canReleaseTasks WRITE setCanReleaseTasks NOTIFY contextChanged)
    Q_PROPERTY(bool canViewLogs READ canViewLogs WRITE setCanViewLogs NOTIFY contextChanged)
    Q_PROPERTY(TobbinWorkerCardModel *workers READ workers CONSTANT)
    // The supervisor's display name and the texts made with it.
    Q_PROPERTY(QString tobbinName READ tobbinName NOTIFY textsChanged)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString mutteringsSubtitle READ mutteringsSubtitle NOTIFY textsChanged)
    Q_PROPERTY(bool mutteringsEnabled READ mutteringsEnabled NOTIFY textsChanged)
    // The rename dialog: its title, the line under the field and the stored name it starts from.
    Q_PROPERTY(QString renameTitle READ renameTitle NOTIFY textsChanged)
    Q_PROPERTY(QString renameHint READ renameHint NOTIFY textsChanged)
    Q_PROPERTY(QString storedTobbinName READ storedTobbinName NOTIFY textsChanged)
    Q_PROPERTY(QString defaultTobbinName READ defaultTobbinName NOTIFY textsChanged)
    Q_PROPERTY(QString guideUrl READ guideUrl CONSTANT)
    Q_PROPERTY(int tobbinNameMaxLength READ tobbinNameMaxLength CONSTANT)

public:
    static constexpr int kTobbinNameMaxLength = 12;

    explicit TobbinSettingsPageViewModel(QObject *parent = nullptr);
    ~TobbinSettingsPageViewModel() override;

    SettingsController *settings() const { return m_settings; }
    void setSettings(SettingsController *settings);
    AccountController *account() const { return m_account; }
    void setAccount(AccountController *account);
    TobbinWorkersController *workersController() const { return m_workers; }
    void setWorkersController(TobbinWorkersController *workers);
    bool canCheckStatus() const { return m_context.canCheckStatus; }
    void setCanCheckStatus(bool value);
    bool canReleaseTasks() const { return m_context.canReleaseTasks; }
    void setCanReleaseTasks(bool value);
    bool canViewLogs() const { return m_context.canViewLogs; }
    void setCanViewLogs(bool value);
    TobbinWorkerCardModel *workers() const { return m_cards; }
    void setClock(std::shared_ptr<const Clock> clock);

    QString tobbinName() const;
    QString title() const;
    QString mutteringsSubtitle() const;
    bool mutteringsEnabled() const;
    QString renameTitle() const;
    QString renameHint() const;
    QString storedTobbinName() const;
    QString defaultTobbinName() const;
    static QString guideUrl();
    static int tobbinNameMaxLength() { return kTobbinNameMaxLength; }

    Q_INVOKABLE void setMutteringsEnabled(bool value);
    // The rename dialog's Save: "" when taken (the dialog closes), else the refusal text.
    Q_INVOKABLE QString renameTobbin(const QString &name);
    // The rename field counts and stops at characters as the user sees them, so an emoji
    // counts once.
    Q_INVOKABLE static int tobbinNameLength(const QString &text);
    Q_INVOKABLE static QString clampedTobbinName(const QString &text);

    // After the editor closed with a new worker's id: whether to offer starting it now.
    Q_INVOKABLE bool offersLaunchAfterCreate(const QString &workerId) const;
    // The offer's question, saying what starting does on this desktop: a console window opens, or
    // the worker runs in the background.
    Q_INVOKABLE QString launchOfferText() const;
    // Starts the worker's script in a console window; messageRequested tells how it went. Nothing
    // for a worker without a local workspace, or while its launch still runs.
    Q_INVOKABLE void launch(const QString &workerId);
    // Whether the status check may run for this worker (the refresh row of the self-check sheet).
    Q_INVOKABLE bool canRefreshWorker(const QString &workerId) const;

    // Messages for the root's answers: "" when there is nothing to say.
    // ran: the worker's status after the check; a failure: "Check failed: " and its text.
    Q_INVOKABLE QString statusCheckMessage(const QString &workerId, bool ran, const QString &failure) const;
    // A failure of the release says what failed, never that there was nothing to release.
    Q_INVOKABLE QString releasedMessage(const QString &workerName, int count, const QString &failure = {}) const;
    // The root's refusal, else what failed; "" once the worker is deleted.
    Q_INVOKABLE QString deleteAnswerMessage(const QString &refusal, const QString &failure) const;
    Q_INVOKABLE QString deleteQuestion(const QString &workerId) const;
    // Without the root's delete (a page opened on its own, as in tests): the controller's delete.
    Q_INVOKABLE void deleteWithoutRoot(const QString &workerId);

signals:
    void workersControllerChanged();
    void settingsChanged();
    void accountChanged();
    void contextChanged();
    void textsChanged();
    // An outcome for the page's snack bar.
    void messageRequested(const QString &text);

private:
    void refresh();
    static QCoro::Task<> runLaunch(QPointer<TobbinSettingsPageViewModel> self, TobbinWorker worker);
    void finishLaunch(const QString &workerId, const QString &message);

    QPointer<SettingsController> m_settings;
    QPointer<TobbinWorkersController> m_workers;
    SettingsFollower m_workersFollower;
    SettingsFollower m_settingsFollower;
    QPointer<AccountController> m_account;
    SettingsFollower m_accountFollower;
    std::shared_ptr<const Clock> m_clock;
    TobbinWorkerCardContext m_context;
    TobbinWorkerCardModel *m_cards;
    QSet<QString> m_launching;
};
