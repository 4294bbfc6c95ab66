#pragma once

#include "core/instant.h"
#include "domain/tobbin/tobbin_worker.h"
#include "platform/desktop_execution/tobbin_worker_service.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

class AppLocalizations;
class TobbinWorkersController;
class TobbinProcessStarter;

// The sessions of the log viewer's left pane, newest first.
class TobbinLogSessionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TobbinWorkerLogViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { ListIdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, SelectedRole };

    explicit TobbinLogSessionListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_sessions.size()); }
    const QList<TobbinWorkerLogSession> &sessions() const { return m_sessions; }
    void setSessions(QList<TobbinWorkerLogSession> sessions);
    void setSelectedListId(const QString &listId);
    // The texts follow the language in force.
    void refreshTexts();

signals:
    void countChanged();

private:
    QList<TobbinWorkerLogSession> m_sessions;
    QString m_selected;
};

// The rounds of the selected session, oldest first.
class TobbinLogRoundListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by TobbinWorkerLogViewModel")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RoundKeyRole = Qt::UserRole + 1, TitleRole, TimeTextRole, TranscriptRole, InitiallyExpandedRole };

    explicit TobbinLogRoundListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(m_rounds.size()); }
    const QList<TobbinWorkerLogRound> &rounds() const { return m_rounds; }
    void setRounds(const QString &listId, QList<TobbinWorkerLogRound> rounds);
    void refreshTexts();

signals:
    void countChanged();

private:
    QString m_listId;
    QList<TobbinWorkerLogRound> m_rounds;
};

// The worker log viewer: the agent sessions found in one worker's workspace mailbox on the left,
// the selected session's rounds as readable transcripts on the right, and "Open Session", which
// resumes that session in a console. It only reads workspace files and starts a console.
//
// The worker is taken as it was when the viewer opened. Work that ends after `close()` (or a
// later open) changes nothing; a rounds load that ends after another session was selected is
// dropped.
class TobbinWorkerLogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/tobbin_workers_controller.h")

    Q_PROPERTY(TobbinWorkersController *workersController READ workersController WRITE setWorkersController NOTIFY
                   workersControllerChanged)
    // "<worker> Execution Log" / "「<worker>」执行日志".
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(bool loadingSessions READ loadingSessions NOTIFY loadingSessionsChanged)
    Q_PROPERTY(bool loadingRounds READ loadingRounds NOTIFY loadingRoundsChanged)
    // The last failure's message; empty when none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(TobbinLogSessionListModel *sessions READ sessions CONSTANT)
    Q_PROPERTY(TobbinLogRoundListModel *rounds READ rounds CONSTANT)
    Q_PROPERTY(QString selectedListId READ selectedListId NOTIFY selectionChanged)
    // Title, log file, session id and the round count of the selected session, joined by " · ".
    Q_PROPERTY(QString metaCaption READ metaCaption NOTIFY selectionChanged)
    Q_PROPERTY(bool canOpenSession READ canOpenSession NOTIFY selectionChanged)
    Q_PROPERTY(bool openingConsole READ openingConsole NOTIFY openingConsoleChanged)
    // What the detail pane shows: "loading", "error", "empty", "rounds" or "hint".
    Q_PROPERTY(QString detailState READ detailState NOTIFY detailStateChanged)
    // The width the user asked for; the layout clamps it with clampedPaneWidth.
    Q_PROPERTY(double leftPaneWidth READ leftPaneWidth NOTIFY leftPaneWidthChanged)

public:
    static constexpr double kMinPaneWidth = 180;
    static constexpr double kMinDetailWidth = 320;
    static constexpr double kSplitterWidth = 8;
    static constexpr double kDefaultPaneWidth = 280;

    using RoundsReader = std::function<QCoro::Task<QList<TobbinWorkerLogRound>>(TobbinWorkerLogSession)>;

    explicit TobbinWorkerLogViewModel(QObject *parent = nullptr);
    ~TobbinWorkerLogViewModel() override;

    TobbinWorkersController *workersController() const { return m_workers; }
    void setWorkersController(TobbinWorkersController *controller);
    void setWorkerService(std::shared_ptr<TobbinWorkerService> service) { m_service = std::move(service); }
    // Reads a session's rounds; the worker service's unless a test controls the timing.
    void setRoundsReader(RoundsReader reader) { m_roundsReader = std::move(reader); }
    void setProcessStarter(std::shared_ptr<TobbinProcessStarter> starter) { m_starter = std::move(starter); }

    // ---- the rules, pure -------------------------------------------------------------------------------
    static QString sessionTitle(const TobbinWorkerLogSession &session, const AppLocalizations &texts);
    static QString sessionSubtitle(const TobbinWorkerLogSession &session, const AppLocalizations &texts);
    static QString roundTitle(const TobbinWorkerLogRound &round, const AppLocalizations &texts);
    static QString roundKey(const QString &listId, const TobbinWorkerLogRound &round);
    static QString metaCaptionFor(const TobbinWorkerLogSession &session, int roundCount, const AppLocalizations &texts);
    // Local "MM-dd HH:mm".
    static QString formatTime(const Instant &time);
    // The left pane's width in a body `bodyWidth` wide: between 180 and bodyWidth - 328 (at least
    // 180, at most the body).
    static double clampPaneWidth(double width, double bodyWidth);
    // What every viewer opened later in the run starts with.
    static double rememberedPaneWidth();
    static void resetRememberedPaneWidth();

    // ---- opening and closing ----------------------------------------------------------------------------
    // The worker with this id as it is now; starts a reload. False for an unknown worker.
    Q_INVOKABLE bool openWorker(const QString &workerId);
    void open(const TobbinWorker &worker);
    // Work still running afterwards changes nothing.
    Q_INVOKABLE void close();

    QString title() const;
    bool loadingSessions() const { return m_loadingSessions; }
    bool loadingRounds() const { return m_loadingRounds; }
    const QString &errorText() const { return m_errorText; }
    TobbinLogSessionListModel *sessions() const { return m_sessions; }
    TobbinLogRoundListModel *rounds() const { return m_rounds; }
    QString selectedListId() const { return m_selected ? m_selected->listId() : QString(); }
    QString metaCaption() const;
    bool canOpenSession() const { return m_selected && !m_selected->sessionId.trimmed().isEmpty(); }
    bool openingConsole() const { return m_openingConsole; }
    QString detailState() const;
    double leftPaneWidth() const { return m_leftPaneWidth; }

    // ---- actions -----------------------------------------------------------------------------------------
    // clampPaneWidth for bindings: pass leftPaneWidth, so that they follow it.
    Q_INVOKABLE double clampedPaneWidth(double width, double bodyWidth) const {
        return clampPaneWidth(width, bodyWidth);
    }
    // Whether a body this wide shows the sessions and the rounds side by side; narrower, one pane
    // at a time, as the home page does.
    Q_INVOKABLE static bool showsBothPanes(double bodyWidth);
    // One drag update of the splitter; the result is remembered for the rest of the run.
    Q_INVOKABLE void dragSplitter(double dx, double bodyWidth);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void selectSession(int row);
    Q_INVOKABLE void openSessionConsole();
    // The same, awaitable.
    QCoro::Task<> reloadNow();
    QCoro::Task<> openSession(TobbinWorkerLogSession session);
    QCoro::Task<> openSessionConsoleNow();

signals:
    void workersControllerChanged();
    void titleChanged();
    void loadingSessionsChanged();
    void loadingRoundsChanged();
    void errorTextChanged();
    void selectionChanged();
    void openingConsoleChanged();
    void detailStateChanged();
    void leftPaneWidthChanged();
    // For the viewer's snack bar.
    void message(const QString &text);

private:
    const AppLocalizations &texts() const;
    void setLoadingSessions(bool value);
    void setLoadingRounds(bool value);
    void setErrorText(const QString &text);
    void setSelected(std::optional<TobbinWorkerLogSession> session);
    void setOpeningConsole(bool value);
    void setRounds(QList<TobbinWorkerLogRound> rounds);

    QPointer<TobbinWorkersController> m_workers;
    std::shared_ptr<TobbinWorkerService> m_service;
    RoundsReader m_roundsReader;
    std::shared_ptr<TobbinProcessStarter> m_starter;
    std::optional<TobbinWorker> m_worker;
    quint64 m_generation = 0;     // bumped by open and close: older work is stale
    quint64 m_roundsRequest = 0;  // bumped by each session opening: older loads are dropped
    bool m_loadingSessions = true;
    bool m_loadingRounds = false;
    bool m_sessionsLoaded = false;
    QString m_errorText;
    TobbinLogSessionListModel *m_sessions;
    TobbinLogRoundListModel *m_rounds;
    std::optional<TobbinWorkerLogSession> m_selected;
    double m_leftPaneWidth;
    bool m_openingConsole = false;
};
