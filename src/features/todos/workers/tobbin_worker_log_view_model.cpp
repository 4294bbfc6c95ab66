/*
 * Feeds a two-pane log viewer: it lists the sessions of one worker, loads the rounds of the
 * selected one and can resume that session in a console. open() resets the state and starts a
 * reload; reloadNow() fills the session model and goes on to openSession(), which fills the round
 * model. These run as coroutines, so after a wait they compare m_generation, and for rounds also
 * m_roundsRequest, with the values noted at their start and give up if these have moved.
 * detailState() is derived from the flags, the error text and the models, so the setters that
 * change these announce it too.
 */
#include "features/todos/workers/tobbin_worker_log_view_model.h"

#include "application/state/tobbin_workers_controller.h"
#include "core/app_error.h"
#include "core/layout_breakpoints.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "l10n/localized_app_error.h"
#include "platform/desktop_execution/tobbin_console_launcher.h"
#include "platform/desktop_execution/tobbin_workspace_access.h"

#include <algorithm>

namespace {

// Longer session ids are cut to this many characters, plus an ellipsis, in fallback titles.
constexpr qsizetype kTileSessionIdLength = 14;

// Only one viewer is open at a time; the width the last one was dragged to stays for the run.
double s_rememberedPaneWidth = TobbinWorkerLogViewModel::kDefaultPaneWidth;

const AppLocalizations &currentTexts() { return LocalizationState::instance()->current(); }

QString trimmedOf(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

// The lower layers raise fixed Chinese texts; the pane shows them in the UI language.
QString failureText(const std::exception &error) {
    // Only the application's own exceptions carry a message that can be put into the UI language;
    // the others show their what() text as it is.
    if (const auto *known = dynamic_cast<const QuillmereException *>(&error))
        return localizedRaisedMessage(currentTexts(), known->message());
    return QString::fromUtf8(error.what());
}

}  // namespace

// ---- TobbinLogSessionListModel ---------------------------------------------------------------------

int TobbinLogSessionListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant TobbinLogSessionListModel::data(const QModelIndex &index, int role) const {
    // Titles and subtitles are built on each read and not stored, which is why refreshTexts() only
    // has to signal a change.
    if (!index.isValid() || index.row() >= count()) return {};
    const TobbinWorkerLogSession &session = m_sessions.at(index.row());
    switch (role) {
    case ListIdRole: return session.listId();
    case TitleRole: return TobbinWorkerLogViewModel::sessionTitle(session, currentTexts());
    case SubtitleRole: return TobbinWorkerLogViewModel::sessionSubtitle(session, currentTexts());
    // The empty check keeps a session with an empty list id from looking selected when nothing is.
    case SelectedRole: return !m_selected.isEmpty() && session.listId() == m_selected;
    default: return {};
    }
}

QHash<int, QByteArray> TobbinLogSessionListModel::roleNames() const {
    return {{ListIdRole, "listId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {SelectedRole, "selected"}};
}

// Replaces the rows with a model reset, so views drop their delegates. The selected list id is
// kept: a session that is still there after a reload stays marked.
void TobbinLogSessionListModel::setSessions(QList<TobbinWorkerLogSession> sessions) {
    const bool countMoved = sessions.size() != m_sessions.size();
    beginResetModel();
    m_sessions = std::move(sessions);
    endResetModel();
    if (countMoved) emit countChanged();
}

void TobbinLogSessionListModel::setSelectedListId(const QString &listId) {
    if (listId == m_selected) return;
    const QString before = m_selected;
    m_selected = listId;
    // Only the row that loses the mark and the one that gains it are signalled: going from "a" to
    // "b" in a, b, c touches rows 0 and 1.
    for (int i = 0; i < count(); ++i) {
        const QString id = m_sessions.at(i).listId();
        if (id == before || id == listId) emit dataChanged(index(i), index(i), {SelectedRole});
    }
}

void TobbinLogSessionListModel::refreshTexts() {
    // An empty list has no first or last index to signal.
    if (count() > 0) emit dataChanged(index(0), index(count() - 1), {TitleRole, SubtitleRole});
}

// ---- TobbinLogRoundListModel -------------------------------------------------------------------------

int TobbinLogRoundListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant TobbinLogRoundListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const TobbinWorkerLogRound &round = m_rounds.at(index.row());
    switch (role) {
    case RoundKeyRole: return TobbinWorkerLogViewModel::roundKey(m_listId, round);
    case TitleRole: return TobbinWorkerLogViewModel::roundTitle(round, currentTexts());
    case TimeTextRole: return TobbinWorkerLogViewModel::formatTime(round.modified);
    case TranscriptRole: return round.transcript;
    // Rounds run from oldest to newest, so only the latest one starts expanded.
    case InitiallyExpandedRole: return index.row() == count() - 1;
    default: return {};
    }
}

QHash<int, QByteArray> TobbinLogRoundListModel::roleNames() const {
    return {{RoundKeyRole, "roundKey"},
            {TitleRole, "title"},
            {TimeTextRole, "timeText"},
            {TranscriptRole, "transcript"},
            {InitiallyExpandedRole, "initiallyExpanded"}};
}

// The list id is replaced inside the same reset as the rounds because data() builds the round keys
// from both; a view must not see new rounds under the old id.
void TobbinLogRoundListModel::setRounds(const QString &listId, QList<TobbinWorkerLogRound> rounds) {
    const bool countMoved = rounds.size() != m_rounds.size();
    beginResetModel();
    m_listId = listId;
    m_rounds = std::move(rounds);
    endResetModel();
    if (countMoved) emit countChanged();
}

void TobbinLogRoundListModel::refreshTexts() {
    // The time is plain digits and the transcript was fixed when it was read, so only the title
    // follows the language here.
    if (count() > 0) emit dataChanged(index(0), index(count() - 1), {TitleRole});
}

// ---- TobbinWorkerLogViewModel ------------------------------------------------------------------------

TobbinWorkerLogViewModel::TobbinWorkerLogViewModel(QObject *parent)
    : QObject(parent),
      m_service(std::make_shared<TobbinWorkerService>()),
      m_sessions(new TobbinLogSessionListModel(this)),
      m_rounds(new TobbinLogRoundListModel(this)),
      m_leftPaneWidth(s_rememberedPaneWidth) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, [this] {
        emit titleChanged();
        // The selection is the same, but the meta caption contains a translated round count and
        // hangs on this signal.
        emit selectionChanged();
        m_sessions->refreshTexts();
        m_rounds->refreshTexts();
        // A round whose agent said nothing is read into words of the language in force.
        if (m_worker && m_selected) openSession(*m_selected);
    });
}

TobbinWorkerLogViewModel::~TobbinWorkerLogViewModel() = default;

void TobbinWorkerLogViewModel::setWorkersController(TobbinWorkersController *controller) {
    if (m_workers == controller) return;
    m_workers = controller;
    emit workersControllerChanged();
}

const AppLocalizations &TobbinWorkerLogViewModel::texts() const { return currentTexts(); }

// ---- rules -------------------------------------------------------------------------------------------------

QString TobbinWorkerLogViewModel::sessionTitle(const TobbinWorkerLogSession &session, const AppLocalizations &texts) {
    // Falls back from the title to the first log's task id, then the session id, then the first
    // log's file name. Blank texts are passed over, and a session with none of these gets an empty
    // title.
    if (const QString title = trimmedOf(session.title()); !title.isEmpty()) return title;
    const TobbinWorkerLogFile *first = session.logs.isEmpty() ? nullptr : &session.logs.first();
    if (first) {
        if (const QString taskId = trimmedOf(first->taskId); !taskId.isEmpty()) return taskId;
    }
    const QString id = session.sessionId;
    if (!id.isEmpty()) {
        // An id of 20 characters shows its first 14 and the ellipsis; one of exactly 14 is shown
        // whole.
        const QString shown =
            id.size() > kTileSessionIdLength ? id.left(kTileSessionIdLength) + QStringLiteral("…") : id;
        return texts.text(QStringLiteral("tobbinLogSessionFallback"), {{QStringLiteral("id"), shown}});
    }
    return first ? first->fileName : QString();
}

QString TobbinWorkerLogViewModel::sessionSubtitle(const TobbinWorkerLogSession &session,
                                                  const AppLocalizations &texts) {
    const QString time = formatTime(session.modifiedAt());
    // The count appears from two logs on; a single log shows just its time.
    if (session.logs.size() < 2) return time;
    return texts.text(
        QStringLiteral("tobbinLogSubtitleCount"),
        {{QStringLiteral("count"), QString::number(session.logs.size())}, {QStringLiteral("time"), time}});
}

QString TobbinWorkerLogViewModel::roundTitle(const TobbinWorkerLogRound &round, const AppLocalizations &texts) {
    if (const QString subline = trimmedOf(round.subline); !subline.isEmpty()) return subline;
    if (const QString headline = trimmedOf(round.headline); !headline.isEmpty()) return headline;
    return texts.text(QStringLiteral("tobbinLogRoundFallback"), {{QStringLiteral("n"), QString::number(round.number)}});
}

QString TobbinWorkerLogViewModel::roundKey(const QString &listId, const TobbinWorkerLogRound &round) {
    // List id "s1", round 2, modified at 1000 ms gives "s1-2-1000". A round whose modification
    // time changes therefore gets a new key.
    return listId + QLatin1Char('-') + QString::number(round.number) + QLatin1Char('-') +
           QString::number(round.modified.millisSinceEpoch());
}

QString TobbinWorkerLogViewModel::metaCaptionFor(const TobbinWorkerLogSession &session, int roundCount,
                                                 const AppLocalizations &texts) {
    QStringList parts;
    if (const QString title = trimmedOf(session.title()); !title.isEmpty()) parts << title;
    // With several distinct names the newest stands for the session.
    QString fileName;
    // The last name that is not blank wins, which relies on the newest log standing last in the
    // list.
    for (const TobbinWorkerLogFile &log : session.logs) {
        if (!log.fileName.trimmed().isEmpty()) fileName = log.fileName;
    }
    if (!fileName.isEmpty()) parts << fileName;
    if (const QString id = session.sessionId.trimmed(); !id.isEmpty()) parts << id;
    if (roundCount > 1)
        parts << texts.text(QStringLiteral("tobbinLogRoundCount"),
                            {{QStringLiteral("count"), QString::number(roundCount)}});
    // Blank parts were never added, so no separator stands without a text on both sides.
    return parts.join(QStringLiteral(" · "));
}

QString TobbinWorkerLogViewModel::formatTime(const Instant &time) {
    const Instant::Fields f = time.toLocal().fields();
    // Pads to two digits: 5 March, 9:07 becomes "03-05 09:07".
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return two(f.month) + QLatin1Char('-') + two(f.day) + QLatin1Char(' ') + two(f.hour) + QLatin1Char(':') +
           two(f.minute);
}

double TobbinWorkerLogViewModel::clampPaneWidth(double width, double bodyWidth) {
    // In a body of 1000 the upper limit is 1000 - 320 - 8 = 672, so 280 stays, 900 becomes 672 and
    // 100 becomes 180. A body of 400 would leave 72, which is raised to 180.
    double upper = std::max(bodyWidth - kMinDetailWidth - kSplitterWidth, kMinPaneWidth);
    // The body itself is the last limit: a body of 150 gives 150, and a negative width counts as
    // 0.
    upper = std::min(upper, std::max(bodyWidth, 0.0));
    // A body narrower than 180 gives the list all of it.
    return std::min(upper, std::max(width, kMinPaneWidth));
}

double TobbinWorkerLogViewModel::rememberedPaneWidth() { return s_rememberedPaneWidth; }

void TobbinWorkerLogViewModel::resetRememberedPaneWidth() { s_rememberedPaneWidth = kDefaultPaneWidth; }

// ---- state --------------------------------------------------------------------------------------------------

QString TobbinWorkerLogViewModel::title() const {
    const QString name = m_worker ? m_worker->name : QString();
    return texts().text(QStringLiteral("tobbinLogTitle"), {{QStringLiteral("name"), name}});
}

QString TobbinWorkerLogViewModel::metaCaption() const {
    return m_selected ? metaCaptionFor(*m_selected, m_rounds->count(), texts()) : QString();
}

QString TobbinWorkerLogViewModel::detailState() const {
    // Loading and errors take the pane only while there are no rounds, so rounds already shown
    // stay visible during a new load. "empty" needs a finished listing; otherwise the pane would
    // claim there are no sessions before the first answer.
    const bool noRounds = m_rounds->count() == 0;
    if (m_loadingRounds && noRounds) return QStringLiteral("loading");
    if (!m_errorText.trimmed().isEmpty() && noRounds) return QStringLiteral("error");
    if (m_sessionsLoaded && !m_loadingSessions && m_sessions->count() == 0) return QStringLiteral("empty");
    if (m_selected && !noRounds) return QStringLiteral("rounds");
    return QStringLiteral("hint");
}

void TobbinWorkerLogViewModel::setLoadingSessions(bool value) {
    if (value == m_loadingSessions) return;
    m_loadingSessions = value;
    emit loadingSessionsChanged();
    emit detailStateChanged();
}

void TobbinWorkerLogViewModel::setLoadingRounds(bool value) {
    if (value == m_loadingRounds) return;
    m_loadingRounds = value;
    emit loadingRoundsChanged();
    emit detailStateChanged();
}

void TobbinWorkerLogViewModel::setErrorText(const QString &text) {
    if (text == m_errorText) return;
    m_errorText = text;
    emit errorTextChanged();
    emit detailStateChanged();
}

void TobbinWorkerLogViewModel::setSelected(std::optional<TobbinWorkerLogSession> session) {
    m_selected = std::move(session);
    // The list model is updated before the signals go out, so handlers find the marked row and
    // selectedListId() in agreement.
    m_sessions->setSelectedListId(selectedListId());
    emit selectionChanged();
    emit detailStateChanged();
}

void TobbinWorkerLogViewModel::setRounds(QList<TobbinWorkerLogRound> rounds) {
    // Takes the list id from the current selection, so setSelected() has to come first; otherwise
    // the keys would carry the previous session's id.
    m_rounds->setRounds(selectedListId(), std::move(rounds));
    // The meta caption includes the round count and is bound to this signal.
    emit selectionChanged();
    emit detailStateChanged();
}

void TobbinWorkerLogViewModel::setOpeningConsole(bool value) {
    if (value == m_openingConsole) return;
    m_openingConsole = value;
    emit openingConsoleChanged();
}

// ---- opening and closing ----------------------------------------------------------------------------------

bool TobbinWorkerLogViewModel::openWorker(const QString &workerId) {
    const auto worker = m_workers ? m_workers->tobbinWorkerById(workerId) : std::nullopt;
    if (!worker) return false;
    open(*worker);
    return true;
}

void TobbinWorkerLogViewModel::open(const TobbinWorker &worker) {
    // Raised before the reset, so that work begun for the previous worker is already stale when
    // the state is cleared.
    ++m_generation;
    m_worker = worker;
    m_sessionsLoaded = false;
    m_sessions->setSessions({});
    setSelected(std::nullopt);
    setRounds({});
    setErrorText(QString());
    // Stale coroutines return without clearing their flags, so the rounds and console flags must
    // be cleared here.
    setLoadingRounds(false);
    setOpeningConsole(false);
    m_leftPaneWidth = s_rememberedPaneWidth;
    emit leftPaneWidthChanged();
    emit titleChanged();
    reload();
}

// The rows and the selection stay until the next open(). Without a worker, reloadNow() and
// openSessionConsoleNow() return at once.
void TobbinWorkerLogViewModel::close() {
    ++m_generation;
    m_worker.reset();
}

// ---- actions -------------------------------------------------------------------------------------------------

bool TobbinWorkerLogViewModel::showsBothPanes(double bodyWidth) {
    return layout_breakpoints::useListDetailSplitLayout(bodyWidth);
}

void TobbinWorkerLogViewModel::dragSplitter(double dx, double bodyWidth) {
    // The clamped width is what gets stored, so dragging past a limit does not add up: at 672 in a
    // body of 1000, +50 stays at 672 and a following -10 gives 662.
    m_leftPaneWidth = clampPaneWidth(m_leftPaneWidth + dx, bodyWidth);
    s_rememberedPaneWidth = m_leftPaneWidth;
    emit leftPaneWidthChanged();
}

// The returned task is dropped on purpose; the coroutine has already started and runs on by
// itself.
void TobbinWorkerLogViewModel::reload() { reloadNow(); }

void TobbinWorkerLogViewModel::selectSession(int row) {
    if (row < 0 || row >= m_sessions->count()) return;
    openSession(m_sessions->sessions().at(row));
}

void TobbinWorkerLogViewModel::openSessionConsole() { openSessionConsoleNow(); }

QCoro::Task<> TobbinWorkerLogViewModel::reloadNow() {
    if (!m_worker) co_return;
    // The worker is copied because open() or close() may replace or drop m_worker during the wait.
    const TobbinWorker worker = *m_worker;
    const quint64 generation = m_generation;
    QPointer<TobbinWorkerLogViewModel> self = this;
    setLoadingSessions(true);
    setErrorText(QString());
    QList<TobbinWorkerLogSession> found;
    std::optional<QString> failure;
    try {
        // Inside the try, so an exception about the workspace path ends up in the error text just
        // like a failed listing.
        const QString path = TobbinWorkspaceAccess(worker.workspacePath).requirePath();
        // This copy keeps the service alive until the listing ends, even if setWorkerService()
        // replaces it or the viewer is destroyed.
        std::shared_ptr<TobbinWorkerService> service = m_service;
        auto listing = service->listWorkerLogSessions(path, worker.agentProvider, worker.systemPrompt);
        found = co_await listing;
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    // The pointer is tested first, since reading m_generation needs a living viewer.
    if (!self || m_generation != generation) co_return;
    setLoadingSessions(false);
    if (failure) {
        // A failed listing leaves the sessions, the selection and the rounds from before in place.
        setErrorText(*failure);
        co_return;
    }
    m_sessionsLoaded = true;
    // Read after the wait, so a session the user picked while the listing ran is the one that is
    // kept.
    const QString previous = selectedListId();
    m_sessions->setSessions(found);
    if (found.isEmpty()) {
        setSelected(std::nullopt);
        setRounds({});
        co_return;
    }
    // The newest session is the default. If "b" was selected and is still listed, its fresh entry
    // is opened again; if it has gone, the first one is.
    TobbinWorkerLogSession next = found.first();
    for (const TobbinWorkerLogSession &s : found) {
        if (!previous.isEmpty() && s.listId() == previous) next = s;
    }
    // Awaited, so whoever awaits reloadNow() continues only after the rounds load has ended.
    auto opening = openSession(next);
    co_await opening;
}

// The session is taken by value: callers pass an element of the session list or the current
// selection, and both can be replaced while this runs.
QCoro::Task<> TobbinWorkerLogViewModel::openSession(TobbinWorkerLogSession session) {
    const quint64 generation = m_generation;
    // After selections 4 and 5 in quick succession, the answer to 4 is dropped even if it comes
    // last, and 5 is the one that ends the loading state.
    const quint64 request = ++m_roundsRequest;
    QPointer<TobbinWorkerLogViewModel> self = this;
    setSelected(session);
    setLoadingRounds(true);
    setErrorText(QString());
    QList<TobbinWorkerLogRound> rounds;
    std::optional<QString> failure;
    try {
        // A reader that has been set takes the place of the service for loading rounds.
        if (m_roundsReader) {
            auto reading = m_roundsReader(session);
            rounds = co_await reading;
        } else {
            std::shared_ptr<TobbinWorkerService> service = m_service;
            auto reading = service->readSessionRounds(session, currentTexts());
            rounds = co_await reading;
        }
    } catch (const std::exception &e) {
        failure = failureText(e);
    }
    // A later selection (or a closed viewer) owns the pane now.
    if (!self || m_generation != generation || m_roundsRequest != request) co_return;
    setLoadingRounds(false);
    if (failure) {
        // The rounds may still be those of the previously selected session. They have to go, also
        // because detailState() shows an error only when there are none.
        setRounds({});
        setErrorText(*failure);
        co_return;
    }
    setRounds(std::move(rounds));
}

QCoro::Task<> TobbinWorkerLogViewModel::openSessionConsoleNow() {
    // One console start at a time; further requests are ignored until the running one ends.
    if (m_openingConsole || !m_worker || !m_selected) co_return;
    const TobbinWorker worker = *m_worker;
    const TobbinWorkerLogSession session = *m_selected;
    const quint64 generation = m_generation;
    QPointer<TobbinWorkerLogViewModel> self = this;
    setOpeningConsole(true);
    // The agent recorded with the session goes before the worker's, which serves only when the
    // session names none.
    auto open = openAgentSessionConsole(m_starter, worker.workspacePath,
                                        session.agentProvider.value_or(worker.agentProvider), session.sessionId);
    const std::optional<QString> failure = co_await open;
    if (!self || m_generation != generation) co_return;
    // Reported as a passing message and not as the error text, so the detail pane keeps its
    // rounds.
    if (failure) emit message(localizedRaisedMessage(currentTexts(), *failure));
    setOpeningConsole(false);
}
