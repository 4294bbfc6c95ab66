#include "features/todos/editor/todo_hand_off_view_model.h"

#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/log_categories.h"
#include "domain/tobbin/tobbin_execution.h"
#include "domain/tobbin/tobbin_execution_summary.h"
#include "features/todos/supervisor/tobbin_queue_view_model.h"
#include "features/todos/workers/tobbin_worker_status_text.h"
#include "l10n/stored_texts.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"

#include <QCoro/QCoroSignal>
#include <array>
#include <stdexcept>

using Kind = TobbinQueueAction::Kind;

namespace {

const AppLocalizations &uiTexts() { return LocalizationState::instance()->current(); }

// A missing value and one of blanks alone both come out as an empty string, so callers need a
// single isEmpty() test for "not set".
QString trimmed(const std::optional<QString> &text) { return text.value_or(QString()).trimmed(); }

TobbinExecutionStatus executionStatusOf(const std::optional<Todo> &todo) {
    return tobbinExecutionStatusFromRaw(todo ? todo->tobbinExecutionStatus() : std::nullopt);
}

// Indexed by the numeric value of Kind in alternativeKey, so the order must match the enum's
// declaration. A new Kind needs its name at the same position and a larger array size; an index
// past the end makes at() throw.
constexpr std::array<const char *, 11> kKindNames{"scheduleOnly", "queue",         "confirmQueue", "accept",
                                                  "requeue",      "requeuePaused", "stopQueue",    "runNow",
                                                  "interrupt",    "steer",         "resume"};

}  // namespace

// ---- TobbinQueueAction --------------------------------------------------------------------------

Kind TobbinQueueAction::primaryKind(const State &state) {
    if (!state.handOver) return ScheduleOnly;
    if (state.live && state.live->status == TodoStatus::completed) return ScheduleOnly;
    const bool paused = state.live && state.live->tobbinPaused();
    switch (executionStatusOf(state.live)) {
    case TobbinExecutionStatus::completed: return Accept;
    case TobbinExecutionStatus::failed:
    case TobbinExecutionStatus::requiresAttention: return RequeuePaused;
    // A paused run that still goes is waiting for its interrupt to land: Continue or Requeue now
    // would queue a second run beside it.
    case TobbinExecutionStatus::running: return Interrupt;
    // The pause flag matters just for a queued run. Queued and paused gives Resume, queued and not
    // paused gives StopQueue, while a failed run gives RequeuePaused whatever the flag says.
    case TobbinExecutionStatus::queued: return paused ? Resume : StopQueue;
    case TobbinExecutionStatus::waiting: break;
    }
    if (state.live && !trimmed(state.live->tobbinTargetWorkerId()).isEmpty()) return ConfirmQueue;
    if (state.openedAsTobbinTask) return Queue;
    return ScheduleOnly;
}

// Depends on the primary kind alone, so the pair shown on the split button follows from one
// decision. ScheduleOnly and Queue point at each other; Accept offers Requeue, which runAction
// sends through a confirmation first.
Kind TobbinQueueAction::alternativeKind(Kind primary) {
    switch (primary) {
    case Queue:
    case ConfirmQueue: return ScheduleOnly;
    case Accept: return Requeue;
    case StopQueue: return RunNow;
    case Interrupt: return Steer;
    case Resume: return RequeuePaused;
    case RequeuePaused: return Requeue;
    case ScheduleOnly: return Queue;
    default: return ScheduleOnly;
    }
}

// The supervisor's name is used by the ScheduleOnly text alone; the other kinds ignore it. A value
// outside the enum gives an empty string, as it does in icon().
QString TobbinQueueAction::label(const AppLocalizations &texts, Kind kind, const QString &supervisorName) {
    switch (kind) {
    case ScheduleOnly: return texts.text(QStringLiteral("handOffAwaiting"), {{QStringLiteral("name"), supervisorName}});
    case Queue: return texts.text(QStringLiteral("queueActionQueue"));
    case ConfirmQueue: return texts.text(QStringLiteral("handOffConfirm"));
    case Accept: return texts.text(QStringLiteral("handOffAccept"));
    case Requeue: return texts.text(QStringLiteral("handOffRedispatch"));
    case RequeuePaused: return texts.text(QStringLiteral("queueRequeue"));
    case StopQueue: return texts.text(QStringLiteral("handOffStopQueue"));
    case RunNow: return texts.text(QStringLiteral("handOffRunNow"));
    case Interrupt: return texts.text(QStringLiteral("handOffInterrupt"));
    case Steer: return texts.text(QStringLiteral("handOffSteer"));
    case Resume: return texts.text(QStringLiteral("queueContinue"));
    }
    return {};
}

QString TobbinQueueAction::icon(Kind kind) {
    switch (kind) {
    case ScheduleOnly: return QStringLiteral("schedule");
    case Queue:
    case ConfirmQueue: return QStringLiteral("auto_awesome");
    case Accept: return QStringLiteral("check_circle_outline");
    case Requeue:
    case RequeuePaused: return QStringLiteral("refresh");
    case StopQueue: return QStringLiteral("pause_circle_outline");
    case RunNow:
    case Resume: return QStringLiteral("play_circle_outline");
    case Interrupt: return QStringLiteral("stop_circle");
    case Steer: return QStringLiteral("chat_bubble_outline");
    }
    return {};
}

// Two kinds have keys of their own that do not follow the table: ScheduleOnly ends in
// "schedule-only" and Queue in "execution". The others are the prefix plus the table's name, such
// as "tobbin-queue-runNow".
QString TobbinQueueAction::alternativeKey(Kind kind) {
    if (kind == ScheduleOnly) return QStringLiteral("tobbin-queue-schedule-only");
    if (kind == Queue) return QStringLiteral("tobbin-queue-execution");
    return QStringLiteral("tobbin-queue-") + QLatin1String(kKindNames.at(static_cast<std::size_t>(kind)));
}

// ---- HandOffWorkerChipModel ---------------------------------------------------------------------

int HandOffWorkerChipModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

// An invalid index, a row past the end or an unknown role gives an empty QVariant, so at() is not
// reached with a row beyond the list.
QVariant HandOffWorkerChipModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Chip &c = m_chips.at(index.row());
    switch (role) {
    case WorkerIdRole: return c.id;
    case NameRole: return c.name;
    case OnlineRole: return c.online;
    case SelectedRole: return c.selected;
    case ToolTipRole: return c.toolTip;
    default: return {};
    }
}

QHash<int, QByteArray> HandOffWorkerChipModel::roleNames() const {
    return {{WorkerIdRole, "workerId"},
            {NameRole, "name"},
            {OnlineRole, "online"},
            {SelectedRole, "selected"},
            {ToolTipRole, "toolTip"}};
}

// Picks the smallest notification that fits. Equal lists say nothing, the same ids in the same
// order update the rows in place, and anything else resets the model. Going from ids a, b to b, a
// resets although the size is unchanged, and countChanged stays silent.
void HandOffWorkerChipModel::setChips(QList<Chip> chips) {
    if (chips == m_chips) return;
    // The sizes are compared first because std::equal with three iterators would read past the end
    // of a shorter m_chips.
    const bool sameIds =
        chips.size() == m_chips.size() && std::equal(chips.cbegin(), chips.cend(), m_chips.cbegin(),
                                                     [](const Chip &a, const Chip &b) { return a.id == b.id; });
    if (sameIds) {
        m_chips = std::move(chips);
        // The list cannot be empty here: two empty lists are equal and have already returned, so
        // count() - 1 is a real row.
        emit dataChanged(index(0), index(count() - 1));
        return;
    }
    // Must be worked out before the move, since afterwards m_chips holds the new list and chips no
    // longer has a size to rely on.
    const bool countMoved = chips.size() != m_chips.size();
    beginResetModel();
    m_chips = std::move(chips);
    endResetModel();
    if (countMoved) emit countChanged();
}

// ---- TodoHandOffViewModel -----------------------------------------------------------------------

TodoHandOffViewModel::TodoHandOffViewModel(QObject *parent) : QObject(parent) {
    // A language change goes through changed() like any other, because the chips store tool tips
    // already translated when they were built.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, &TodoHandOffViewModel::changed);
}

TodoHandOffViewModel::~TodoHandOffViewModel() = default;

// Moves the connections and both callbacks from the old editor to the new one; null just detaches.
// The old editor's callbacks are cleared so that its saves no longer come through this object.
void TodoHandOffViewModel::setEditor(TodoEditorViewModel *editor) {
    if (editor == m_editor) return;
    if (m_editor) {
        disconnect(m_editor, nullptr, this, nullptr);
        m_editor->setQueueStep({});
        m_editor->setPickedWorkerSource({});
    }
    m_editor = editor;
    if (m_editor) {
        // What the hand-off reads of the editor: the todo opened and its stored copy, the flag and
        // whether the form can be saved (the editor passes the settings' changes on as these too).
        for (const auto signal : {&TodoEditorViewModel::openedChanged, &TodoEditorViewModel::storedTodoChanged,
                                  &TodoEditorViewModel::tobbinTaskChanged, &TodoEditorViewModel::canSaveChanged})
            connect(m_editor, signal, this, &TodoHandOffViewModel::changed);
        connect(m_editor, &TodoEditorViewModel::controllersChanged, this, &TodoHandOffViewModel::changed);
        connect(m_editor, &TodoEditorViewModel::formOpened, this, [this] {
            const auto &opened = m_editor->openedTodo();
            m_pickedWorkerId = opened ? trimmed(opened->tobbinTargetWorkerId()) : QString();
            m_userPicked = false;
        });
        // The editor keeps both callbacks and may call them after this object is gone, so they
        // capture a QPointer and not this.
        QPointer<TodoHandOffViewModel> self = this;
        // A plain function that hands back the task of queueStep, not a coroutine itself, so its
        // capture need not outlive the call. With the object gone it throws, since nullopt would
        // mean that the user dismissed the choice.
        m_editor->setQueueStep([self](Todo todo) -> QCoro::Task<std::optional<QString>> {
            if (!self) throw std::runtime_error("the hand-off is gone");
            return self->queueStep(std::move(todo));
        });
        m_editor->setPickedWorkerSource(
            [self](const Todo &saved, bool startingFocus) -> std::optional<TodoEditorViewModel::PickedWorker> {
                return self ? self->workerToBind(saved, startingFocus) : std::nullopt;
            });
    }
    emit editorChanged();
    changed();
}

void TodoHandOffViewModel::setSheetOpen(bool open) {
    if (open == m_sheetOpen) return;
    m_sheetOpen = open;
    emit sheetOpenChanged();
}

SettingsController *TodoHandOffViewModel::settings() const {
    return m_editor ? m_editor->settingsController() : nullptr;
}

TobbinWorkersController *TodoHandOffViewModel::workers() const {
    return m_editor ? m_editor->workersController() : nullptr;
}

TodoController *TodoHandOffViewModel::todos() const { return m_editor ? m_editor->todoController() : nullptr; }

QString TodoHandOffViewModel::supervisorName() const {
    return settings() ? tobbinNameOf(uiTexts(), *settings()) : uiTexts().tobbinDefaultName();
}

// The controllers come from the editor and can be replaced, so the pointers last seen are compared
// on each pass and handed on to m_taskActions when they differ. The chips are rebuilt before
// stateChanged, because values read in response to it, such as pickerEmptyText, look at the chip
// list.
void TodoHandOffViewModel::changed() {
    if (settings() != m_watchedSettings) {
        m_watchedSettings = settings();
        m_taskActions.setSettings(m_watchedSettings);
        m_taskActions.setTodos(todos());
    }
    if (workers() != m_watchedWorkers) {
        m_watchedWorkers = workers();
        m_taskActions.setWorkers(m_watchedWorkers);
    }
    refreshChips();
    emit stateChanged();
}

// ---- live values --------------------------------------------------------------------------------

std::optional<Todo> TodoHandOffViewModel::liveTodo() const {
    if (!m_editor || !m_editor->openedTodo()) return std::nullopt;
    const Todo &opened = *m_editor->openedTodo();
    const auto stored = todos() ? todos()->todoById(opened.id) : std::nullopt;
    return stored ? stored : std::optional(opened);
}

QString TodoHandOffViewModel::assignedWorkerId() const {
    const auto live = liveTodo();
    return live ? trimmed(live->tobbinTargetWorkerId()) : QString();
}

std::optional<TobbinWorker> TodoHandOffViewModel::assignedWorker() const {
    const QString id = assignedWorkerId();
    if (id.isEmpty() || !workers()) return std::nullopt;
    return workers()->tobbinWorkerById(id);
}

bool TodoHandOffViewModel::canPickWorker() const {
    const auto live = liveTodo();
    if (!live) return true;
    if (live->status == TodoStatus::completed) return false;
    const TobbinExecutionStatus status = executionStatusOf(live);
    return status != TobbinExecutionStatus::running && status != TobbinExecutionStatus::completed;
}

// A picked worker wins even when it is not among the available ones; otherwise the first available
// worker stands in. Empty means there is neither.
QString TodoHandOffViewModel::effectiveWorkerId() const {
    if (!m_pickedWorkerId.isEmpty()) return m_pickedWorkerId;
    const QList<TobbinWorker> available = workers() ? workers()->availableTobbinWorkers() : QList<TobbinWorker>{};
    return available.isEmpty() ? QString() : available.first().id;
}

std::optional<TodoEditorViewModel::PickedWorker> TodoHandOffViewModel::workerToBind(const Todo &saved,
                                                                                    bool startingFocus) const {
    if (!saved.isTobbinTask || !canPickWorker() || !workers() || !m_editor) return std::nullopt;
    // A plain save binds only what the user chose here: a todo that waits in the queue without a
    // target (or that failed) must not be moved to the first online worker, and so out of the
    // queue, by a save that changed nothing about its worker.
    const auto &opened = m_editor->openedTodo();
    const bool switchedOnHere = opened && !opened->isTobbinTask;
    if (!m_userPicked && opened && !switchedOnHere && !startingFocus) return std::nullopt;
    const QString id = effectiveWorkerId();
    if (id.isEmpty()) return std::nullopt;
    // The id may belong to a worker that has since been removed, so it is looked up again; an
    // unknown one binds nothing.
    const auto worker = workers()->tobbinWorkerById(id);
    if (!worker) return std::nullopt;
    return TodoEditorViewModel::PickedWorker{worker->id, worker->name, tobbinAgentProviderName(worker->agentProvider),
                                             worker->homeDeviceId.value_or(QString())};
}

// ---- worker choice ------------------------------------------------------------------------------

void TodoHandOffViewModel::refreshChips() {
    TobbinWorkersController *s = workers();
    if (!s) {
        m_chips.setChips({});
        return;
    }
    QList<TobbinWorker> shown = s->availableTobbinWorkers();
    if (const auto assigned = assignedWorker()) {
        const bool listed =
            std::any_of(shown.cbegin(), shown.cend(), [&](const TobbinWorker &w) { return w.id == assigned->id; });
        if (!listed) shown.append(*assigned);
    }
    const QString selected = effectiveWorkerId();
    QList<HandOffWorkerChipModel::Chip> chips;
    for (const TobbinWorker &w : shown) {
        const TobbinWorkerStatusDescription status = s->statusForWorker(w);
        chips.append(
            {w.id, w.name, s->isTobbinWorkerOnline(w), w.id == selected, tobbinWorkerStatusText(uiTexts(), status)});
    }
    m_chips.setChips(std::move(chips));
}

// Picker and info exclude each other through canPickWorker: the first offers a choice, the second
// shows a fixed assignment and stays hidden when no worker is assigned.
bool TodoHandOffViewModel::showsWorkerPicker() const { return m_editor && m_editor->isTobbinTask() && canPickWorker(); }

bool TodoHandOffViewModel::showsWorkerInfo() const {
    return m_editor && m_editor->isTobbinTask() && !canPickWorker() && !assignedWorkerId().isEmpty();
}

QString TodoHandOffViewModel::pickerEmptyText() const {
    // Counts the chips and not the available workers, so an assigned worker that is offline is
    // enough to keep this text empty.
    if (m_chips.count() > 0) return {};
    return uiTexts().text(QStringLiteral("handOffNoWorkerOnline"), {{QStringLiteral("name"), supervisorName()}});
}

// True when the assigned worker is known but missing from the available list. An id the controller
// does not know gives false here and "missing" in assignedWorkerState.
bool TodoHandOffViewModel::showsUnavailableNote() const {
    const auto assigned = assignedWorker();
    if (!assigned || !workers()) return false;
    const QList<TobbinWorker> available = workers()->availableTobbinWorkers();
    return std::none_of(available.cbegin(), available.cend(),
                        [&](const TobbinWorker &w) { return w.id == assigned->id; });
}

QString TodoHandOffViewModel::assignedWorkerLabel() const {
    const auto live = liveTodo();
    if (const QString name = live ? trimmed(live->tobbinTargetWorkerName()) : QString(); !name.isEmpty()) return name;
    if (const auto worker = assignedWorker(); worker && !worker->name.trimmed().isEmpty())
        return worker->name.trimmed();
    return assignedWorkerId();
}

QString TodoHandOffViewModel::assignedWorkerState() const {
    const auto worker = assignedWorker();
    // "missing" covers no assignment, an unknown worker and a disabled one. Past this line
    // workers() is not null, because assignedWorker() finds nothing without it.
    if (!worker || !worker->enabled) return QStringLiteral("missing");
    return workers()->isTobbinWorkerOnline(*worker) ? QStringLiteral("online") : QStringLiteral("offline");
}

void TodoHandOffViewModel::pickWorker(const QString &workerId) {
    if (workerId.isEmpty()) return;
    m_pickedWorkerId = workerId;
    m_userPicked = true;
    changed();
}

// ---- brief card ---------------------------------------------------------------------------------

QString TodoHandOffViewModel::reportText() const {
    const auto live = liveTodo();
    const QString report = live ? trimmed(live->tobbinExecutionReport()) : QString();
    return report.isEmpty() ? QString() : TobbinExecutionSummary::fullText(report);
}

// The full report comes first, and the shorter summary stands in when the report is blank. Both
// empty gives an empty string.
QString TodoHandOffViewModel::briefText() const {
    if (const QString report = reportText(); !report.isEmpty()) return report;
    const auto live = liveTodo();
    return live ? l10n::storedTextForDisplay(uiTexts(), trimmed(live->tobbinExecutionSummary())) : QString();
}

QString TodoHandOffViewModel::briefTitle() const {
    return uiTexts().text(QStringLiteral("handOffBriefTitle"), {{QStringLiteral("name"), supervisorName()}});
}

bool TodoHandOffViewModel::showsReviewActions() const {
    const auto live = liveTodo();
    return m_editor && m_editor->isTobbinTask() && live && live->status != TodoStatus::completed &&
           executionStatusOf(live) == TobbinExecutionStatus::completed;
}

QString TodoHandOffViewModel::keepWorkingTitle() const { return uiTexts().text(QStringLiteral("handOffKeepWorking")); }

QString TodoHandOffViewModel::keepWorkingExplanation() const {
    return uiTexts().text(QStringLiteral("handOffKeepWorkingExplanation"));
}

void TodoHandOffViewModel::keepWorking(const QString &note) {
    const QString text = note.trimmed();
    if (text.isEmpty() || !m_sheetOpen || !m_editor || !m_editor->isEditing()) return;
    m_editor->appendSubtaskRow(text);
    m_editor->saveWith(false, true);
}

// ---- dispatch guide -----------------------------------------------------------------------------

void TodoHandOffViewModel::setHandOver(bool on) {
    if (!m_editor) return;
    m_editor->setTobbinTask(on);
    SettingsController *s = settings();
    // The flag is read back from the editor and not taken from the argument, so the guide opens
    // just when the task really is handed over.
    if (!on || !s || s->tobbinDispatchGuideAnswered() || !m_editor->isTobbinTask() || !m_sheetOpen) return;
    // Stored before it shows, so the guide comes once however it is closed.
    s->setTobbinDispatchGuideAnswered();
    emit dispatchGuideRequested();
}

// The order is a contract with whoever reads the list by position: the title at 0, step n's title
// at 2n - 1 and its detail at 2n, and the closing text at 9. Step 3 is thus at 5 and 6.
QStringList TodoHandOffViewModel::dispatchGuideTexts() const {
    const QHash<QString, QString> name{{QStringLiteral("name"), supervisorName()}};
    QStringList out;
    for (const char *key :
         {"handOffGuideTitle", "handOffGuideStep1Title", "handOffGuideStep1Detail", "handOffGuideStep2Title",
          "handOffGuideStep2Detail", "handOffGuideStep3Title", "handOffGuideStep3Detail", "handOffGuideStep4Title",
          "handOffGuideStep4Detail", "handOffGuideDone"})
        out.append(uiTexts().text(QString::fromLatin1(key), name));
    return out;
}

// ---- split button -------------------------------------------------------------------------------

Kind TodoHandOffViewModel::primaryKind() const {
    if (!m_editor) return TobbinQueueAction::ScheduleOnly;
    const auto &opened = m_editor->openedTodo();
    return TobbinQueueAction::primaryKind({m_editor->isTobbinTask(), liveTodo(), opened && opened->isTobbinTask});
}

QString TodoHandOffViewModel::primaryLabel() const {
    return TobbinQueueAction::label(uiTexts(), primaryKind(), supervisorName());
}

QString TodoHandOffViewModel::alternativeLabel() const {
    return TobbinQueueAction::label(uiTexts(), alternativeKind(), supervisorName());
}

bool TodoHandOffViewModel::actionsEnabled() const { return m_editor && m_editor->canSave(); }

QString TodoHandOffViewModel::actionTodoId() const {
    const auto live = liveTodo();
    return live ? live->id : QString();
}

void TodoHandOffViewModel::runAction(int kind) {
    if (!actionsEnabled()) return;
    const QString todoId = actionTodoId();
    switch (static_cast<Kind>(kind)) {
    case TobbinQueueAction::ScheduleOnly: m_editor->saveWith(true, false); return;
    case TobbinQueueAction::Queue:
    case TobbinQueueAction::ConfirmQueue: m_editor->saveWith(false, true); return;
    case TobbinQueueAction::Accept: acceptResult(); return;
    // Asks for confirmation first; redispatch() does the work once it is given.
    case TobbinQueueAction::Requeue: emit redispatchConfirmRequested(); return;
    case TobbinQueueAction::RequeuePaused: resume(false); return;
    case TobbinQueueAction::Resume: resume(true); return;
    case TobbinQueueAction::RunNow: runNow(); return;
    case TobbinQueueAction::StopQueue:
        if (!todoId.isEmpty()) emit stopRequested(todoId);
        return;
    case TobbinQueueAction::Interrupt:
        if (!todoId.isEmpty()) emit interruptRequested(todoId);
        return;
    case TobbinQueueAction::Steer:
        if (!todoId.isEmpty()) emit steerRequested(todoId);
        return;
    }
}

void TodoHandOffViewModel::redispatch() {
    // Checked again because the sheet may have closed, or the form become unsavable, while the
    // confirmation was open.
    if (m_sheetOpen && actionsEnabled()) m_editor->saveWith(false, true);
}

void TodoHandOffViewModel::acceptResult() {
    const auto todo = liveTodo();
    if (!todo || !todos()) return;
    if (todo->status != TodoStatus::completed) todos()->toggleCompleted(*todo);
    m_editor->closeWith(todo->id, uiTexts().text(QStringLiteral("handOffAccepted")));
}

void TodoHandOffViewModel::resume(bool inSession) {
    const auto todo = liveTodo();
    if (!todo || !todos()) return;
    // Continuing in the session is for a run that has stopped: offered while it still goes, it
    // would start a second run beside it.
    if (inSession && !TobbinQueueRules::canResume(*todo)) return;
    // A refused requeue ends without a message, so the user is not told of a move that did not
    // happen.
    if (!todos()->requeueTobbinTodo(*todo, inSession)) return;
    const QString label = uiTexts().text(inSession ? QStringLiteral("queueContinue") : QStringLiteral("queueRequeue"));
    emit sheetMessage(uiTexts().text(QStringLiteral("queueMovedTo"), {{QStringLiteral("label"), label}}));
}

void TodoHandOffViewModel::runNow() {
    const auto todo = liveTodo();
    if (!todo || !todos()) return;
    const bool unpaused = todos()->setTobbinPaused(*todo);
    const bool moved = todos()->setTobbinQueueOrder(todos()->todoById(todo->id).value_or(*todo));
    // Only a change that happened is reported: a todo already at the front says nothing.
    if (!unpaused && !moved) return;
    emit sheetMessage(uiTexts().text(QStringLiteral("queueMovedTo"),
                                     {{QStringLiteral("label"), uiTexts().text(QStringLiteral("handOffRunNow"))}}));
}

// ---- queue step ---------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> TodoHandOffViewModel::queueStep(Todo todo) {
    QPointer<TodoHandOffViewModel> self = this;
    QPointer<TobbinWorkersController> pool = workers();
    if (!pool) throw std::runtime_error("no workers controller");
    // The statuses are refreshed before the decision, so the choice rests on current availability.
    // This object or the controller may go away during the wait, hence the test right after it.
    auto refresh = pool->refreshLocalWorkerStatuses();
    co_await refresh;
    if (!self || !pool) throw std::runtime_error("the sheet is gone");
    const TobbinQueueWorkerChoice choice = TobbinQueueWorkerChoice::decide(
        pool->availableTobbinWorkers(), pool->enabledTobbinWorkers(), trimmed(todo.tobbinTargetWorkerId()));
    // Stays empty when the decision is neither a selected worker nor a question; the dispatch then
    // goes out without a named worker.
    QString workerId;
    if (choice.kind == TobbinQueueWorkerChoice::Kind::selected) {
        workerId = choice.worker->id;
    } else if (choice.kind == TobbinQueueWorkerChoice::Kind::ask) {
        auto asking = askWorker(choice);
        const std::optional<QString> chosen = co_await asking;
        if (!self) throw std::runtime_error("the sheet is gone");
        if (!chosen) co_return std::nullopt;  // dismissed: saved, not queued
        workerId = *chosen;
    }
    auto call = callDispatch(todo.id, workerId);
    const QString result = co_await call;
    co_return result;
}

QCoro::Task<std::optional<QString>> TodoHandOffViewModel::askWorker(TobbinQueueWorkerChoice choice) {
    // A handler set in m_workerAsk replaces the question to the view, and its answer is passed on
    // unchanged.
    if (m_workerAsk) {
        auto asking = m_workerAsk(choice);
        const std::optional<QString> chosen = co_await asking;
        co_return chosen;
    }
    QPointer<TodoHandOffViewModel> self = this;
    const QVariantMap request = m_taskActions.choiceToQml(choice);
    // Cleared before the signal, as the view may answer while it is being emitted; clearing
    // afterwards would lose that answer and leave the loop waiting. The loop also tests for an
    // answer before its first wait.
    m_choiceAnswer.reset();
    emit workerChoiceRequested(request.value(QStringLiteral("options")).toList(),
                               request.value(QStringLiteral("offlineNote")).toString());
    while (self && !m_choiceAnswer) co_await qCoro(this, &TodoHandOffViewModel::workerChoiceAnswered);
    if (!self) throw std::runtime_error("the sheet is gone");
    const std::optional<QString> chosen = *m_choiceAnswer;
    m_choiceAnswer.reset();
    co_return chosen;
}

// An invalid, null or empty value counts as an answer without a worker, which queueStep treats as
// dismissal. It must be stored before the signal, because the waiting coroutine looks at it when
// it wakes.
void TodoHandOffViewModel::answerWorkerChoice(const QVariant &workerId) {
    const QString id = workerId.isValid() && !workerId.isNull() ? workerId.toString() : QString();
    m_choiceAnswer = id.isEmpty() ? std::optional<QString>() : std::optional<QString>(id);
    emit workerChoiceAnswered();
}

QCoro::Task<QString> TodoHandOffViewModel::callDispatch(QString todoId, QString workerId) {
    if (m_dispatcher) {
        auto call = m_dispatcher(todoId, workerId);
        const QString result = co_await call;
        co_return result;
    }
    // The signal queueAnswered carries no id, so it wakes each waiting request, and each looks for
    // its own entry. With requests 4 and 5 open, an answer to 5 wakes both; 4 finds nothing and
    // waits again.
    QPointer<TodoHandOffViewModel> self = this;
    const int id = m_nextRequestId++;
    // The answer may come at once (a refusal), before anything waits for it: it is kept by id.
    emit queueRequested(id, todoId, workerId);
    while (self && !m_queueAnswers.contains(id)) co_await qCoro(this, &TodoHandOffViewModel::queueAnswered);
    if (!self) throw std::runtime_error("the sheet is gone");
    // take() removes the entry, so an answer is used once and the table does not keep it. An error
    // text that is not empty wins over the result and is thrown to the caller of the queue step.
    const QueueAnswer answer = m_queueAnswers.take(id);
    if (!answer.error.isEmpty()) throw std::runtime_error(answer.error.toStdString());
    co_return answer.result;
}

void TodoHandOffViewModel::answerQueue(int requestId, const QString &result, const QString &error) {
    // Stored first and signalled second, so a request woken by the signal finds its entry. The id
    // must be the one sent with queueRequested.
    m_queueAnswers.insert(requestId, {result, error});
    emit queueAnswered();
}
