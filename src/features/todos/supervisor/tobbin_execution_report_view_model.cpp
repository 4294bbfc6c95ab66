#include "features/todos/supervisor/tobbin_execution_report_view_model.h"

#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "core/background_job.h"
#include "core/clock.h"
#include "domain/tobbin/tobbin_execution_summary.h"
#include "domain/tobbin/tobbin_worker.h"
#include "features/todos/editor/editable_subtask.h"
#include "l10n/stored_texts.h"
#include "features/todos/editor/todo_editor_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/date_texts.h"
#include "l10n/localization_state.h"
#include "l10n/localized_app_error.h"
#include "platform/desktop_execution/tobbin_console_launcher.h"

#include <QtCore/QThreadPool>
#include <QCoro/QCoroFuture>

namespace {

// Fills the conversation id of the run made up for a report without runs. It is not shown: the
// group around that run has an empty session id.
const QString kFallbackConversationId = QStringLiteral("_fallback");
constexpr qsizetype kSessionHeaderIdLength = 12;
// Reading a run's text parses every line of it; about this much of it fits in a frame beside the
// sheet's own work.
constexpr qsizetype kInPlaceTextLength = 16 * 1024;

// Makes blank text count as missing, so callers can fall through to their next source: " cli "
// gives "cli", and "  " gives none.
std::optional<QString> trimmedOrNone(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// The first run that names a provider speaks for the whole session; runs with a blank one are
// passed over.
std::optional<QString> providerOfGroup(const TobbinSessionReportGroup &group) {
    for (const TobbinExecutionRun &run : group.runs) {
        if (const auto provider = trimmedOrNone(run.agentProvider)) return provider;
    }
    return std::nullopt;
}

}  // namespace

// ---- TobbinReportGroupListModel -------------------------------------------------------------------

int TobbinReportGroupListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant TobbinReportGroupListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Group &group = m_groups.at(index.row());
    switch (role) {
    case SessionIdRole: return group.sessionId;
    case HeaderTextRole: return group.headerText;
    case RunCountRole: return group.runCount;
    // A group without a session id, such as the one made from a bare report, has no session to
    // open.
    case CanOpenRole: return !group.sessionId.isEmpty();
    // m_opening is empty while nothing is being opened, so without the first check every group
    // without an id would show as opening.
    case OpeningRole: return !group.sessionId.isEmpty() && group.sessionId == m_opening;
    case BlocksRole: {
        // Put together anew at each read, as a list of maps whose keys are the names a delegate
        // uses.
        QVariantList blocks;
        for (const Block &b : group.blocks) {
            blocks.append(QVariantMap{{QStringLiteral("headerText"), b.headerText},
                                      {QStringLiteral("completed"), b.completed},
                                      {QStringLiteral("body"), b.body},
                                      {QStringLiteral("initiallyExpanded"), b.initiallyExpanded}});
        }
        return blocks;
    }
    default: return {};
    }
}

QHash<int, QByteArray> TobbinReportGroupListModel::roleNames() const {
    return {{SessionIdRole, "sessionId"}, {HeaderTextRole, "headerText"}, {RunCountRole, "runCount"},
            {CanOpenRole, "canOpen"},     {OpeningRole, "opening"},       {BlocksRole, "blocks"}};
}

void TobbinReportGroupListModel::setGroups(QList<Group> groups) {
    // Compared before the move, which replaces the old groups; the signal waits until the reset is
    // over, so listeners read the new count.
    const bool countMoved = groups.size() != m_groups.size();
    beginResetModel();
    m_groups = std::move(groups);
    endResetModel();
    if (countMoved) emit countChanged();
}

// Stores the new id before signalling, because data() answers OpeningRole from m_opening. Only the
// groups that lose or gain the mark are redrawn, and just for that role. An empty id clears the
// mark.
void TobbinReportGroupListModel::setOpeningSessionId(const QString &sessionId) {
    if (sessionId == m_opening) return;
    const QString before = m_opening;
    m_opening = sessionId;
    for (int i = 0; i < count(); ++i) {
        const QString &id = m_groups.at(i).sessionId;
        if (!id.isEmpty() && (id == before || id == sessionId)) emit dataChanged(index(i), index(i), {OpeningRole});
    }
}

// ---- TobbinExecutionReportViewModel ----------------------------------------------------------------

TobbinExecutionReportViewModel::TobbinExecutionReportViewModel(QObject *parent)
    : QObject(parent),
      m_clock(Clock::system()),
      m_groups(new TobbinReportGroupListModel(this)),
      m_rows(new EditorSubtaskListModel(this)) {
    // The groups hold finished texts, not keys, so a new language has to build them again. The old
    // ones stay visible until a background build is done.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, [this] {
        emit titleChanged();
        rebuildGroups(true);
    });
}

TobbinExecutionReportViewModel::~TobbinExecutionReportViewModel() = default;

void TobbinExecutionReportViewModel::setTodoController(TodoController *controller) {
    if (m_todos == controller) return;
    m_todos = controller;
    emit controllersChanged();
    // canFollowUp() depends on the controller, so its readers need to hear of this change too.
    emit openedChanged();
}

void TobbinExecutionReportViewModel::setSettingsController(SettingsController *controller) {
    if (m_settings == controller) return;
    // Without this, a name change in the previous settings would go on announcing a new title.
    if (m_settings) disconnect(m_settings, nullptr, this, nullptr);
    m_settings = controller;
    if (m_settings)
        connect(m_settings, &SettingsController::tobbinNameChanged, this,
                &TobbinExecutionReportViewModel::titleChanged);
    emit controllersChanged();
    emit titleChanged();
}

TobbinWorkersController *TobbinExecutionReportViewModel::workersController() const { return m_workers; }

// Needs no connection to the controller: the workers are read at the moment a session is opened.
void TobbinExecutionReportViewModel::setWorkersController(TobbinWorkersController *controller) {
    if (m_workers == controller) return;
    m_workers = controller;
    emit controllersChanged();
}

// Takes effect at the next build; groups already built keep the times worded by the earlier clock.
void TobbinExecutionReportViewModel::setClock(std::shared_ptr<Clock> clock) { m_clock = std::move(clock); }

void TobbinExecutionReportViewModel::setProcessStarter(std::shared_ptr<TobbinProcessStarter> starter) {
    m_starter = std::move(starter);
}

const AppLocalizations &TobbinExecutionReportViewModel::texts() const {
    return LocalizationState::instance()->current();
}

// ---- rules ------------------------------------------------------------------------------------------------

TobbinExecutionReportViewModel::Inputs TobbinExecutionReportViewModel::inputsForTodo(const Todo &todo) {
    Inputs inputs;
    const QString report = todo.tobbinExecutionReport().value_or(QString()).trimmed();
    inputs.reportText = report.isEmpty() ? todo.tobbinExecutionSummary().value_or(QString()).trimmed()
                                         : TobbinExecutionSummary::fullText(report);
    inputs.runs = todo.tobbinExecutionRuns();
    // The start time stands in for a missing end time. If both are missing, groupsForDisplay()
    // uses the current time.
    inputs.endTime = todo.tobbinExecutionEndedAt() ? todo.tobbinExecutionEndedAt() : todo.tobbinExecutionStartedAt();
    inputs.todo = todo;
    return inputs;
}

QList<TobbinReportGroupListModel::Group> TobbinExecutionReportViewModel::groupsForDisplay(const Inputs &inputs,
                                                                                          const AppLocalizations &texts,
                                                                                          const Instant &now) {
    // Works only on its arguments, so it can run on another thread. It gives one group per
    // session, with one block per run, in the order groupTobbinRunsBySession returns them.
    QList<TobbinSessionReportGroup> sessions = groupTobbinRunsBySession(inputs.runs);
    if (sessions.isEmpty()) {
        const QString report = inputs.reportText.trimmed();
        if (report.isEmpty()) return {};
        TobbinExecutionRun synthetic{kFallbackConversationId,
                                     QString(),
                                     QStringLiteral("completed"),
                                     report,
                                     inputs.endTime.value_or(now),
                                     std::nullopt,
                                     std::nullopt};
        sessions.append(TobbinSessionReportGroup{QString(), {synthetic}});
    }
    const QString completed = texts.text(QStringLiteral("tobbinReportCompleted"));
    const QString failed = texts.text(QStringLiteral("tobbinReportFailed"));
    QList<TobbinReportGroupListModel::Group> groups;
    for (const TobbinSessionReportGroup &session : sessions) {
        TobbinReportGroupListModel::Group group{session.sessionId.trimmed(),
                                                sessionHeader(session.sessionId, texts),
                                                static_cast<int>(session.runs.size()),
                                                providerOfGroup(session),
                                                {}};
        for (const TobbinExecutionRun &run : session.runs) {
            // Only the newest run of all may show the report: it is that run's text, sometimes
            // longer than the summary the run kept.
            const QString fallback = groups.isEmpty() && group.blocks.isEmpty() ? inputs.reportText : QString();
            // The longer text wins, measured without outer blanks: a summary of 40 characters
            // gives way to a report of 120, while at equal length the run keeps its own.
            const QString full = TobbinExecutionSummary::fullText(run.summary);
            // Any status other than "completed" is labelled as failed, an unfinished one included.
            const bool ok = run.status == QLatin1String("completed");
            const QString time = formatRunTime(run.finishedAt, now, texts.isChinese());
            // The last value is worked out before the append, so it is true for the first block of
            // each group: every session starts with its first run open and the rest closed.
            group.blocks.append(
                {texts.text(QStringLiteral("tobbinReportBlockHeader"),
                            {{QStringLiteral("time"), time}, {QStringLiteral("status"), ok ? completed : failed}}),
                 ok,
                 l10n::storedTextForDisplay(
                     texts, QStringView(full).trimmed().size() < QStringView(fallback).trimmed().size() ? fallback : full),
                 group.blocks.isEmpty()});
        }
        // Added only after its runs are done, because an empty `groups` is how the loop above
        // knows it is in the first session.
        groups.append(std::move(group));
    }
    return groups;
}

// Adds up the report and all run summaries: 10,000 and 6,000 characters stay within the limit of
// 16,384 and build in place, while 10,000 and 7,000 go to the background.
bool TobbinExecutionReportViewModel::buildsInPlace(const Inputs &inputs) {
    qsizetype length = inputs.reportText.size();
    for (const TobbinExecutionRun &run : inputs.runs) length += run.summary.size();
    return length <= kInPlaceTextLength;
}

QString TobbinExecutionReportViewModel::formatRunTime(const Instant &time, const Instant &now, bool chinese) {
    return date_texts::dayAndTime(time, now, chinese);
}

QString TobbinExecutionReportViewModel::sessionHeader(const QString &sessionId, const AppLocalizations &texts) {
    // An id of 12 characters is shown whole; one of 13 or more is cut to its first 12 with an
    // ellipsis. A blank id gets the text for an independent session.
    const QString id = sessionId.trimmed();
    if (id.isEmpty()) return texts.text(QStringLiteral("tobbinReportIndependentSession"));
    const QString shown =
        id.size() > kSessionHeaderIdLength ? id.left(kSessionHeaderIdLength) + QStringLiteral("…") : id;
    return texts.text(QStringLiteral("tobbinReportSessionHeader"), {{QStringLiteral("id"), shown}});
}

// The steps save() would add: the rows in order, then the draft still in the input field, trimmed
// and without blanks. Rows "a" and " " with the draft " b " give a, b.
QStringList TobbinExecutionReportViewModel::entryTitles() const {
    QStringList titles;
    for (const EditableSubtask *row : m_rows->rows()) {
        const QString title = row->title().trimmed();
        if (!title.isEmpty()) titles.append(title);
    }
    const QString draft = m_draft.trimmed();
    if (!draft.isEmpty()) titles.append(draft);
    return titles;
}

// ---- opening ------------------------------------------------------------------------------------------------

bool TobbinExecutionReportViewModel::openForTodo(const QString &todoId, bool followUp) {
    const auto todo = m_todos ? m_todos->todoById(todoId) : std::nullopt;
    if (!todo) return false;
    Inputs inputs = inputsForTodo(*todo);
    inputs.followUp = followUp;
    open(std::move(inputs));
    return true;
}

void TobbinExecutionReportViewModel::open(Inputs inputs) {
    // Set first, because the build and the signals below lead to reads of m_inputs.
    m_inputs = std::move(inputs);
    m_rows->clear();
    setDraft(QString());
    if (m_saving) {
        m_saving = false;
        emit savingChanged();
    }
    setOpeningSessionId(QString());
    // The groups now shown belong to another report, so they are cleared rather than kept during a
    // long build.
    rebuildGroups(false);
    emit openedChanged();
    emit titleChanged();
}

void TobbinExecutionReportViewModel::rebuildGroups(bool keepShown) {
    // Counted up for builds in place too, so that a job still running is dropped: if job 4 is out
    // and a short report takes number 5, job 4 finds 5 when it ends and changes nothing.
    const quint64 build = ++m_build;
    if (buildsInPlace(m_inputs)) {
        m_groups->setGroups(groupsForDisplay(m_inputs, texts(), m_clock->now()));
        // An outdated job returns without touching the flag, so a build in place has to clear what
        // that job's start had set.
        setBuilding(false);
        return;
    }
    if (!keepShown) m_groups->setGroups({});
    setBuilding(true);
    buildGroupsAway(build);
}

QCoro::Task<> TobbinExecutionReportViewModel::buildGroupsAway(quint64 build) {
    // The view model can be destroyed during the wait, so it has to be checked through this
    // pointer before any member is used.
    QPointer<TobbinExecutionReportViewModel> self = this;
    // The tables of texts are immutable statics; the inputs travel as a copy.
    auto job = startBackgroundJob(*QThreadPool::globalInstance(),
                                  [inputs = m_inputs, language = &texts(), now = m_clock->now()] {
                                      // Uses only what was captured when the job started. Reading
                                      // a member here would race with the main thread, which may
                                      // open another report meanwhile.
                                      return groupsForDisplay(inputs, *language, now);
                                  });
    co_await job.done;
    // A closed sheet, a report opened since or a new language owns the groups now.
    if (!self || m_build != build) co_return;
    QList<TobbinReportGroupListModel::Group> groups;
    try {
        groups = job.take();
    } catch (const std::exception &) {
        // A build that throws ends as an empty list, and the code below still runs, so the sheet
        // does not stay in its building state.
        groups.clear();
    }
    // The groups are in place before the flag drops, so a listener to buildingChanged already
    // finds them.
    m_groups->setGroups(std::move(groups));
    setBuilding(false);
}

void TobbinExecutionReportViewModel::setBuilding(bool value) {
    if (value == m_building) return;
    m_building = value;
    emit buildingChanged();
}

QString TobbinExecutionReportViewModel::title() const {
    const QString name = m_settings ? tobbinNameOf(texts(), *m_settings) : texts().tobbinDefaultName();
    return texts().text(QStringLiteral("tobbinReportTitle"), {{QStringLiteral("name"), name}});
}

bool TobbinExecutionReportViewModel::canFollowUp() const { return m_inputs.followUp && m_inputs.todo && m_todos; }

void TobbinExecutionReportViewModel::setDraft(const QString &text) {
    if (text == m_draft) return;
    m_draft = text;
    emit draftChanged();
}

// ---- follow-up steps ------------------------------------------------------------------------------------------

void TobbinExecutionReportViewModel::appendRow(const QString &title, bool focusRow) {
    auto *row = EditableSubtask::createNew(*m_clock, title);
    m_rows->append(row);
    // The text now lives in the row; left in the draft as well, entryTitles() would count it
    // twice.
    setDraft(QString());
    if (focusRow)
        row->requestFocus();
    else
        emit draftFocusRequested();
}

// Adds the draft as a row and asks for focus back in the draft field, so several steps can be
// typed one after another. A blank draft does nothing.
void TobbinExecutionReportViewModel::submitDraft() {
    const QString title = m_draft.trimmed();
    if (!title.isEmpty()) appendRow(title, false);
}

// Unlike submitDraft(), this accepts a blank draft and gives an empty row to type in. If it stays
// blank, entryTitles() leaves it out.
void TobbinExecutionReportViewModel::addRowFromDraft() { appendRow(m_draft.trimmed(), true); }

void TobbinExecutionReportViewModel::removeRow(int index) {
    if (index >= 0 && index < m_rows->count()) m_rows->remove(index);
}

void TobbinExecutionReportViewModel::submitRow(int index) {
    const EditableSubtask *row = m_rows->at(index);
    // A row with text sends the focus on to the draft; on a blank row, or an index without one,
    // nothing happens.
    if (row && !row->title().trimmed().isEmpty()) emit draftFocusRequested();
}

void TobbinExecutionReportViewModel::save() {
    // m_saving turns away a second save started from a slot while the first is still in progress,
    // which would add the steps twice.
    if (!canFollowUp() || m_saving) return;
    const QStringList titles = entryTitles();
    if (titles.isEmpty()) return emit sheetMessage(texts().text(QStringLiteral("tobbinReportNoSteps")));
    // All titles are checked before anything is stored, so one that is too long keeps the whole
    // set in the sheet. The length is that of the trimmed title.
    for (const QString &title : titles) {
        if (title.size() > TodoController::kSubtaskTitleMaxLength)
            return emit sheetMessage(texts().text(QStringLiteral("tobbinReportStepTooLong")));
    }
    m_saving = true;
    emit savingChanged();
    const std::optional<Todo> stored = m_todos->todoById(m_inputs.todo->id);
    bool saved = false;
    try {
        saved = m_todos->appendSubtasks(stored.value_or(*m_inputs.todo), titles);
    } catch (const std::exception &) {
        // An exception is treated like a refusal, so the saving state still ends and the message
        // below is shown.
        saved = false;
    }
    // Cleared before the outcome is announced, so a slot that reacts to it can save again.
    m_saving = false;
    emit savingChanged();
    if (saved) {
        // The number is that of the titles sent, so a draft that was saved along with the rows is
        // included.
        emit closeRequested(
            texts().text(QStringLiteral("tobbinReportSaved"), {{QStringLiteral("n"), QString::number(titles.size())}}));
        return;
    }
    // The controller names a cause only when it held the todo; for a todo that is gone its key is
    // left from an earlier edit and would describe something else.
    const QString generic = texts().text(QStringLiteral("tobbinReportSaveFailed"));
    const auto key = stored ? m_todos->lastErrorKey() : std::nullopt;
    emit sheetMessage(key ? localizedAppError(texts(), *key, generic) : generic);
}

// ---- console -----------------------------------------------------------------------------------------------------

void TobbinExecutionReportViewModel::setOpeningSessionId(const QString &id) {
    if (id == m_openingSessionId) return;
    m_openingSessionId = id;
    // The list model gets the id first, so the rows are already marked when
    // openingSessionIdChanged goes out.
    m_groups->setOpeningSessionId(id);
    emit openingSessionIdChanged();
}

// Lets go of the returned task: the coroutine carries on by itself and reports through signals.
void TobbinExecutionReportViewModel::openSession(int index) { openSessionAt(index); }

QCoro::Task<> TobbinExecutionReportViewModel::openSessionAt(int index) {
    // One session opens at a time: while an id is set, further requests are ignored, as are
    // indexes outside the list.
    if (index < 0 || index >= m_groups->count() || !m_openingSessionId.isEmpty()) co_return;
    const TobbinReportGroupListModel::Group group = m_groups->groups().at(index);
    const QString session = group.sessionId.trimmed();
    if (session.isEmpty()) co_return;
    const std::optional<Todo> &todo = m_inputs.todo;
    std::optional<QString> provider = group.providerText;
    if (!provider && todo) provider = trimmedOrNone(todo->tobbinTargetAgentProvider());
    const QList<TobbinWorker> workers = m_workers ? m_workers->tobbinWorkers() : QList<TobbinWorker>();
    const auto worker =
        TobbinWorker::resolveForLocalCli(workers, provider, todo ? todo->tobbinTargetWorkerId() : std::nullopt);
    // Ends before the opening id is set, as do the checks above, so no early return leaves a group
    // marked as opening.
    if (!worker) {
        emit sheetMessage(texts().text(QStringLiteral("tobbinReportNoWorker")));
        co_return;
    }
    setOpeningSessionId(session);
    QPointer<TobbinExecutionReportViewModel> self = this;
    auto open = openAgentSessionConsole(m_starter, worker->workspacePath, worker->agentProvider, session);
    // An empty result means the console was launched; otherwise it holds the message of the
    // failure.
    const std::optional<QString> failure = co_await open;
    if (!self) co_return;
    if (failure) {
        emit sheetMessage(
            texts().text(QStringLiteral("tobbinReportLaunchFailed"),
                         {{QStringLiteral("message"), localizedRaisedMessage(texts(), *failure)}}));
    }
    // Reached after success and failure alike, because an id left in place would block every later
    // request.
    setOpeningSessionId(QString());
}
