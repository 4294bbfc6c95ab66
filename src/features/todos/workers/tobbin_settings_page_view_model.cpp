/*
 * Backs the settings page of the supervisor: its name, its texts and a card for each worker.
 * Changes in settings, account, workers, clock or language lead to refresh(), which rebuilds all
 * cards from the current state and hands them to the card model for comparison with the rows it
 * has. Card texts are fixed when a card is built, while the page's own texts are looked up on read
 * and announced by textsChanged. Launching runs as a coroutine that marks the card, starts the
 * worker, reports the outcome and, for a background start, waits for the worker's end.
 */
#include "features/todos/workers/tobbin_settings_page_view_model.h"

#include "application/state/settings_controller.h"
#include "core/app_constants.h"
#include "core/app_error.h"
#include "core/exception_text.h"
#include "core/grapheme_text.h"
#include "domain/tobbin/tobbin_worker_diagnostics.h"
#include "features/todos/workers/tobbin_desktop_seams.h"
#include "features/todos/workers/tobbin_worker_status_text.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "l10n/localized_app_error.h"
#include "platform/desktop_execution/tobbin_console_launcher.h"
#include "platform/desktop_execution/tobbin_process_starter.h"
#include "platform/desktop_execution/tobbin_workspace_access.h"

#include <QtCore/QVariantMap>

namespace {

using l10n::texts;

// For texts with a single placeholder; those with more call text() directly.
QString named(const QString &key, const QString &placeholder, const QString &value) {
    return texts().text(key, {{placeholder, value}});
}

QString cardTags(const TobbinWorker &worker, const AppLocalizations &l10n) {
    // The agent always comes first, so the line is never empty. The remaining tags appear only
    // when they apply, in a fixed order: label, disabled, no workspace.
    QStringList tags{tobbinAgentLabel(worker.agentProvider)};
    const QString label = worker.workspaceLabel.value_or(QString());
    if (!label.isEmpty()) tags.append(label);
    if (!worker.enabled) tags.append(l10n.text(QStringLiteral("tobbinWorkerTagDisabled")));
    if (!worker.hasLocalWorkspace()) tags.append(l10n.text(QStringLiteral("tobbinWorkerTagNoWorkspace")));
    return tags.join(QStringLiteral(" · "));
}

// Online presence is tested first, so it wins over the stale test; whatever is neither online nor
// stale is muted.
QString dotToneOf(const TobbinWorkerStatusDescription &status) {
    if (status.hasOnlinePresence()) return QStringLiteral("accent");
    if (status.presence == TobbinWorkerPresence::stale) return QStringLiteral("warning");
    return QStringLiteral("muted");
}

QString menuText(const QString &key) {
    // The static table holds text keys, not texts, so it can be built once and still follow a
    // change of language. A new menu key in TobbinWorkerCard::build needs an entry here, or it is
    // looked up with an empty text key.
    static const QHash<QString, QString> keys = {
        {QStringLiteral("viewLogs"), QStringLiteral("tobbinWorkerMenuViewLogs")},
        {QStringLiteral("openChecks"), QStringLiteral("tobbinWorkerMenuOpenChecks")},
        {QStringLiteral("launch"), QStringLiteral("tobbinWorkerMenuLaunch")},
        {QStringLiteral("releaseTasks"), QStringLiteral("tobbinWorkerMenuReleaseTasks")},
        {QStringLiteral("delete"), QStringLiteral("tobbinWorkerMenuDelete")},
    };
    return texts().text(keys.value(key));
}

}  // namespace

// ---- one card ---------------------------------------------------------------------------------------------

TobbinWorkerCard TobbinWorkerCard::build(const TobbinWorker &worker, const TobbinWorkerStatusDescription &status,
                                         bool checking, bool launching, const TobbinWorkerCardContext &context,
                                         const AppLocalizations &l10n, const Clock &clock) {
    // Everything a row shows is worked out here from the arguments, apart from the menu's wording
    // and whether its log entry is enabled, which the model adds on read.
    TobbinWorkerCard card;
    card.worker = worker;
    card.status = status;
    card.presenceOnline = status.hasOnlinePresence();
    card.checking = checking;
    card.launching = launching;
    // Counts each row whose state is not ok, whatever the other state is: three rows of which one
    // is ok give 2.
    for (const TobbinWorkerCheckItem &row : buildTobbinWorkerChecks(true, status, worker))
        if (row.state != TobbinWorkerCheckState::ok) ++card.openCheckCount;

    const bool local = worker.hasLocalWorkspace();
    // The host must support checks at all, and the worker must be reachable in one of two ways:
    // through the account or on this device. Signed out, a worker with a local workspace can still
    // be checked, one without cannot.
    card.canCheckStatus = context.canCheckStatus && (context.signedIn || local);
    card.showsStart = local && !card.presenceOnline;
    // A running check keeps the button in place even if checking stops being possible meanwhile,
    // for example after signing out.
    card.showsStatusButton = card.canCheckStatus || checking;
    // The order of the appends is the order in the menu. openChecks and delete are there for every
    // worker; the log and launch entries need a local workspace.
    if (local) card.menu.append(QStringLiteral("viewLogs"));
    card.menu.append(QStringLiteral("openChecks"));
    if (local) card.menu.append(QStringLiteral("launch"));
    if (context.canReleaseTasks) card.menu.append(QStringLiteral("releaseTasks"));
    card.menu.append(QStringLiteral("delete"));

    card.tags = cardTags(worker, l10n);
    card.statusText = tobbinWorkerStatusText(l10n, status, clock);
    card.checksText = card.openCheckCount > 0 ? l10n.text(QStringLiteral("tobbinWorkerChecksToFix"),
                                                          {{QStringLiteral("n"), QString::number(card.openCheckCount)}})
                                              : l10n.text(QStringLiteral("tobbinWorkerChecksPassed"));
    card.dotTone = dotToneOf(status);
    return card;
}

// ---- the card model ---------------------------------------------------------------------------------------

void TobbinWorkerCardModel::setCards(const QList<TobbinWorkerCard> &cards, bool canViewLogs) {
    // The flag is kept in the model and not in the cards, so comparing cards would not reveal a
    // change of it. The signal goes out before the rows are replaced, while the index range still
    // fits m_cards, and names just the one role that depends on the flag.
    if (canViewLogs != m_canViewLogs) {
        m_canViewLogs = canViewLogs;
        if (!m_cards.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(m_cards.size()) - 1), {MenuEntries});
    }
    // Rows are identified by worker id, so a renamed worker stays the same row with new content;
    // full equality tells whether the content differs.
    applyRows(
        m_cards, cards, [](const TobbinWorkerCard &c) { return c.worker.id; }, std::equal_to<TobbinWorkerCard>());
}

int TobbinWorkerCardModel::rowCount(const QModelIndex &parent) const {
    // A flat list: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_cards.size());
}

QVariant TobbinWorkerCardModel::data(const QModelIndex &index, int role) const {
    // Rejects an invalid or out-of-range index before at() is reached, which requires a row that
    // exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const TobbinWorkerCard &c = m_cards.at(index.row());
    switch (role) {
    case Id: return c.worker.id;
    case Name: return c.worker.name;
    case Tags: return c.tags;
    case StatusText: return c.statusText;
    case DotTone: return c.dotTone;
    case PresenceOnline: return c.presenceOnline;
    case Checking: return c.checking;
    case Launching: return c.launching;
    case HasLocalWorkspace: return c.worker.hasLocalWorkspace();
    case OpenCheckCount: return c.openCheckCount;
    case ChecksText: return c.checksText;
    case CanCheckStatus: return c.canCheckStatus;
    case ShowsStart: return c.showsStart;
    case ShowsStatusButton: return c.showsStatusButton;
    case MenuEntries: {
        QVariantList entries;
        for (const QString &key : c.menu) {
            // viewLogs is shown but disabled when the host cannot open logs; the other entries are
            // always enabled.
            const bool enabled = key != QStringLiteral("viewLogs") || m_canViewLogs;
            entries.append(QVariantMap{{QStringLiteral("key"), key},
                                       {QStringLiteral("text"), menuText(key)},
                                       {QStringLiteral("enabled"), enabled}});
        }
        return entries;
    }
    default: return {};
    }
}

QHash<int, QByteArray> TobbinWorkerCardModel::roleNames() const {
    // These are the names a QML delegate reads, so renaming one here breaks its bindings there. A
    // new role needs an entry both here and in data().
    return {{Id, "id"},
            {Name, "name"},
            {Tags, "tags"},
            {StatusText, "statusText"},
            {DotTone, "dotTone"},
            {PresenceOnline, "presenceOnline"},
            {Checking, "checking"},
            {Launching, "launching"},
            {HasLocalWorkspace, "hasLocalWorkspace"},
            {OpenCheckCount, "openCheckCount"},
            {ChecksText, "checksText"},
            {CanCheckStatus, "canCheckStatus"},
            {ShowsStart, "showsStart"},
            {ShowsStatusButton, "showsStatusButton"},
            {MenuEntries, "menuEntries"}};
}

// ---- the page ---------------------------------------------------------------------------------------------

TobbinSettingsPageViewModel::TobbinSettingsPageViewModel(QObject *parent)
    : QObject(parent), m_clock(Clock::system()), m_cards(new TobbinWorkerCardModel(this)) {
    // The signal alone is not enough: the cards carry finished texts, which have to be built again
    // in the new language.
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this, [this] {
        refresh();
        emit textsChanged();
    });
}

TobbinSettingsPageViewModel::~TobbinSettingsPageViewModel() = default;

void TobbinSettingsPageViewModel::setSettings(SettingsController *settings) {
    if (settings == m_settings) return;
    // The old settings are let go first, so with null settings nothing is followed afterwards.
    m_settingsFollower.stop();
    m_settings = settings;
    if (settings) {
        m_settingsFollower.follow(
            settings,
            {&SettingsController::lastErrorKeyChanged, &SettingsController::tobbinMutteringsEnabledChanged,
             &SettingsController::tobbinNameChanged, &SettingsController::languageChanged},
            this, [this] {
                refresh();
                emit textsChanged();
            });
    }
    // Runs after the new pointer is in place and before the signals, so handlers find cards and
    // texts that belong to the new settings.
    refresh();
    emit settingsChanged();
    emit textsChanged();
}

void TobbinSettingsPageViewModel::setAccount(AccountController *account) {
    if (account == m_account) return;
    m_account = account;
    // The account matters to the cards only through its signed-in state, which decides whether a
    // worker without a local workspace can be checked. No page text depends on it, so textsChanged
    // is not emitted.
    m_accountFollower.follow(account, {&AccountController::isSignedInChanged}, this,
                             &TobbinSettingsPageViewModel::refresh);
    refresh();
    emit accountChanged();
}

void TobbinSettingsPageViewModel::setCanCheckStatus(bool value) {
    if (value == m_context.canCheckStatus) return;
    m_context.canCheckStatus = value;
    refresh();
    emit contextChanged();
}

void TobbinSettingsPageViewModel::setCanReleaseTasks(bool value) {
    if (value == m_context.canReleaseTasks) return;
    m_context.canReleaseTasks = value;
    refresh();
    emit contextChanged();
}

void TobbinSettingsPageViewModel::setCanViewLogs(bool value) {
    if (value == m_context.canViewLogs) return;
    m_context.canViewLogs = value;
    // This flag does not alter the cards themselves; refresh() passes it to setCards(), which
    // updates the menu entries.
    refresh();
    emit contextChanged();
}

// The clock must not be null: refresh() and statusCheckMessage() dereference it without a test.
void TobbinSettingsPageViewModel::setClock(std::shared_ptr<const Clock> clock) {
    m_clock = std::move(clock);
    refresh();
}

// Rebuilds all cards instead of patching single ones, so callers need only change the state and
// call this. Without a workers controller the list is empty and the model is cleared.
void TobbinSettingsPageViewModel::refresh() {
    QList<TobbinWorkerCard> cards;
    if (m_workers) {
        TobbinWorkerCardContext context = m_context;
        // Filled in on a copy at each refresh, so m_context holds only what the host has set and
        // never an outdated sign-in state.
        context.signedIn = m_account && m_account->isSignedIn();
        const std::optional<QString> &checkedId = m_workers->checkingTobbinWorkerId();
        const bool checking = m_workers->checkingTobbinStatus();
        for (const TobbinWorker &worker : m_workers->tobbinWorkers()) {
            // A check of every worker (no id) spins on no card.
            cards.append(TobbinWorkerCard::build(worker, m_workers->statusForWorker(worker),
                                                 checking && checkedId == worker.id, m_launching.contains(worker.id),
                                                 context, texts(), *m_clock));
        }
    }
    m_cards->setCards(cards, m_context.canViewLogs);
}

// ---- names and texts -----------------------------------------------------------------------------------------

QString TobbinSettingsPageViewModel::defaultTobbinName() const { return texts().tobbinDefaultName(); }

QString TobbinSettingsPageViewModel::tobbinName() const {
    return m_settings ? tobbinNameOf(texts(), *m_settings) : defaultTobbinName();
}

QString TobbinSettingsPageViewModel::title() const {
    return named(QStringLiteral("tobbinSettingsTitle"), QStringLiteral("name"), tobbinName());
}

QString TobbinSettingsPageViewModel::mutteringsSubtitle() const {
    return named(QStringLiteral("tobbinSettingsMutteringsSubtitle"), QStringLiteral("name"), tobbinName());
}

bool TobbinSettingsPageViewModel::mutteringsEnabled() const {
    return m_settings && m_settings->tobbinMutteringsEnabled();
}

void TobbinSettingsPageViewModel::setMutteringsEnabled(bool value) {
    // Emits nothing itself: the follower set up in setSettings() hears
    // tobbinMutteringsEnabledChanged, then refreshes and emits textsChanged.
    if (m_settings) m_settings->setTobbinMutteringsEnabled(value);
}

QString TobbinSettingsPageViewModel::renameTitle() const {
    return named(QStringLiteral("tobbinRenameTitle"), QStringLiteral("name"), tobbinName());
}

QString TobbinSettingsPageViewModel::renameHint() const {
    return texts().text(QStringLiteral("tobbinRenameHint"),
                        {{QStringLiteral("max"), QString::number(kTobbinNameMaxLength)},
                         {QStringLiteral("default"), defaultTobbinName()}});
}

QString TobbinSettingsPageViewModel::storedTobbinName() const {
    // The value as stored, not passed through tobbinNameOf() as in tobbinName(); empty without
    // settings.
    return m_settings ? m_settings->tobbinName() : QString();
}

QString TobbinSettingsPageViewModel::guideUrl() {
    return AppConstants::webSiteBase() + QStringLiteral("/help/tobbin/");
}

// The answer is the error to show, and an empty string means there is none. When the settings
// refuse the name, their last error key is worded, with the too-long text handed over as the
// fallback.
QString TobbinSettingsPageViewModel::renameTobbin(const QString &name) {
    if (!m_settings) return {};
    if (m_settings->setTobbinName(name)) return {};
    const QString fallback = localizedAppError(texts(), AppErrorCode::tobbinNameTooLong);
    return localizedAppError(texts(), m_settings->lastErrorKeyText(), fallback);
}

// Counts what a reader sees as characters: "e" followed by a combining accent is two QChars but
// counts as 1. clampedTobbinName() cuts in the same unit, so a counter and the limit agree and no
// such character is split.
int TobbinSettingsPageViewModel::tobbinNameLength(const QString &text) {
    return static_cast<int>(graphemeCount(text));
}

QString TobbinSettingsPageViewModel::clampedTobbinName(const QString &text) {
    return truncateGraphemes(text, kTobbinNameMaxLength);
}

// ---- workers -----------------------------------------------------------------------------------------------------

bool TobbinSettingsPageViewModel::offersLaunchAfterCreate(const QString &workerId) const {
    if (!m_workers) return false;
    const auto worker = m_workers->tobbinWorkerById(workerId);
    // Launching needs a folder on this device, the same condition that launch() tests again.
    return worker && worker->hasLocalWorkspace();
}

QString TobbinSettingsPageViewModel::launchOfferText() const {
    const std::shared_ptr<TobbinProcessStarter> starter = TobbinDesktopSeams::processStarter();
    // The wording depends on whether the current starter opens a console window, so the user
    // learns beforehand if the worker will run unseen.
    return texts().text(TobbinConsoleLauncher(*starter).opensConsole()
                            ? QStringLiteral("tobbinLaunchOfferText")
                            : QStringLiteral("tobbinLaunchOfferTextInBackground"));
}

// The same rule as canCheckStatus on a card, but worked out from the present state and not from a
// built row. Keep the two in step.
bool TobbinSettingsPageViewModel::canRefreshWorker(const QString &workerId) const {
    if (!m_workers || !m_context.canCheckStatus) return false;
    const auto worker = m_workers->tobbinWorkerById(workerId);
    return worker && ((m_account && m_account->isSignedIn()) || worker->hasLocalWorkspace());
}

void TobbinSettingsPageViewModel::launch(const QString &workerId) {
    // A worker whose start is still under way is not started twice. The mark lasts until
    // finishLaunch(), not until the worker ends.
    if (!m_workers || m_launching.contains(workerId)) return;
    const auto worker = m_workers->tobbinWorkerById(workerId);
    if (!worker || !worker->hasLocalWorkspace()) return;
    // Marked before refresh(), so that the card is rebuilt as launching before the coroutine
    // begins its work.
    m_launching.insert(worker->id);
    refresh();
    runLaunch(QPointer(this), *worker);
}

// Static, with a guarded pointer and its own copy of the worker: the page may be closed or the
// worker edited while the start is pending, and neither may upset the values used here.
QCoro::Task<> TobbinSettingsPageViewModel::runLaunch(QPointer<TobbinSettingsPageViewModel> self, TobbinWorker worker) {
    // Held for the whole coroutine, so a replaced starter cannot vanish while this launch still
    // uses it.
    const std::shared_ptr<TobbinProcessStarter> starter = TobbinDesktopSeams::processStarter();
    TobbinConsoleLauncher launcher(*starter);
    const TobbinWorkspaceAccess access(worker.workspacePath);
    std::exception_ptr failure;
    TobbinWorkerLaunch launch;
    try {
        // Capturing by reference is sound because launcher and worker live in the coroutine frame,
        // which lasts through the co_await below.
        auto work = access.run([&launcher, &worker](const QString &path) {
            return launcher.launchWorker(path, worker.agentProvider, worker.id);
        });
        launch = co_await work;
    } catch (...) {
        // Kept for later so that success and failure go on through the same steps: the test of
        // self, the message and finishLaunch(). Without the catch, an exception would skip
        // finishLaunch() and leave the card marked as launching.
        failure = std::current_exception();
    }
    // The page may be gone after the wait; then there is no card to update and nobody to tell.
    if (!self) co_return;
    const QString message =
        failure             ? named(QStringLiteral("tobbinLaunchFailed"), QStringLiteral("message"),
                                    localizedRaisedMessage(texts(), exceptionText(failure)))
        : launch.inBackground ? texts().text(QStringLiteral("tobbinLaunchedInBackground"))
                              : texts().text(QStringLiteral("tobbinLaunched"));
    // Called before the wait for a background end, so the card stops showing a launch in progress
    // while the worker runs on.
    self->finishLaunch(worker.id, message);
    if (failure || !launch.inBackground) co_return;
    // No window shows the worker's end: it is followed here, and its last words are shown.
    const TobbinConsoleLauncher::BackgroundEnd end = co_await launcher.waitForBackgroundEnd(launch);
    // The second wait can last as long as the worker does, so the page is tested again. An end
    // that could not be followed gives no message.
    if (!self || !end.followed) co_return;
    // The name is looked up afresh, as the worker may have been renamed while it ran. If it has
    // been deleted, the copy taken at launch supplies the name.
    const QString name = self->m_workers ? self->m_workers->tobbinWorkerById(worker.id).value_or(worker).name : worker.name;
    emit self->messageRequested(
        end.lastLine.isEmpty()
            ? named(QStringLiteral("tobbinWorkerStoppedSilently"), QStringLiteral("worker"), name)
            : texts().text(QStringLiteral("tobbinWorkerStopped"),
                           {{QStringLiteral("worker"), name}, {QStringLiteral("reason"), end.lastLine}}));
}

void TobbinSettingsPageViewModel::finishLaunch(const QString &workerId, const QString &message) {
    // The mark goes before refresh(), or the rebuilt card would still show as launching; the
    // message follows once the card is up to date.
    m_launching.remove(workerId);
    refresh();
    emit messageRequested(message);
}

QString TobbinSettingsPageViewModel::statusCheckMessage(const QString &workerId, bool ran,
                                                        const QString &failure) const {
    // A failure is reported first, even if `ran` is false or the worker is gone. An empty answer
    // means there is nothing to show: the check did not run or the worker no longer exists.
    if (!failure.isEmpty()) return named(QStringLiteral("tobbinCheckFailed"), QStringLiteral("message"), failure);
    if (!ran || !m_workers) return {};
    const auto worker = m_workers->tobbinWorkerById(workerId);
    if (!worker) return {};
    return tobbinWorkerStatusText(texts(), m_workers->statusForWorker(*worker), *m_clock);
}

QString TobbinSettingsPageViewModel::releasedMessage(const QString &workerName, int count,
                                                     const QString &failure) const {
    if (!failure.isEmpty())
        return texts().text(QStringLiteral("tobbinTasksReleaseFailed"),
                            {{QStringLiteral("worker"), workerName}, {QStringLiteral("message"), failure}});
    // Zero has a sentence of its own; from 1 on, the number is placed in the general one.
    if (count == 0) return named(QStringLiteral("tobbinTasksReleasedNone"), QStringLiteral("worker"), workerName);
    return texts().text(QStringLiteral("tobbinTasksReleased"),
                        {{QStringLiteral("worker"), workerName}, {QStringLiteral("n"), QString::number(count)}});
}

QString TobbinSettingsPageViewModel::deleteAnswerMessage(const QString &refusal, const QString &failure) const {
    // A refusal is already worded and is shown as it is, ahead of any failure; a failure is only
    // the detail and gets a sentence around it. Both empty means the deletion needs no message.
    if (!refusal.isEmpty()) return refusal;
    if (!failure.isEmpty())
        return named(QStringLiteral("tobbinDeleteWorkerFailed"), QStringLiteral("message"), failure);
    return {};
}

QString TobbinSettingsPageViewModel::deleteQuestion(const QString &workerId) const {
    const auto worker = m_workers ? m_workers->tobbinWorkerById(workerId) : std::nullopt;
    // An id that is not found leaves the name in the question empty.
    return named(QStringLiteral("tobbinDeleteWorkerText"), QStringLiteral("worker"), worker ? worker->name : QString());
}

void TobbinSettingsPageViewModel::deleteWithoutRoot(const QString &workerId) {
    if (m_workers) m_workers->deleteTobbinWorker(workerId);
}

void TobbinSettingsPageViewModel::setWorkersController(TobbinWorkersController *workers) {
    if (workers == m_workers) return;
    // The pointer is replaced before the cards are rebuilt, so refresh() reads the new controller;
    // with null it clears the list.
    m_workers = workers;
    m_workersFollower.follow<TobbinWorkersController>(
        workers,
        {&TobbinWorkersController::checkingTobbinStatusChanged, &TobbinWorkersController::tobbinWorkersChanged,
         &TobbinWorkersController::tobbinWorkerStatusChanged},
        this, [this] {
            // A status change alters card texts and a running check alters the checking mark, so
            // each of the three signals rebuilds the cards.
            refresh();
            emit textsChanged();
        });
    refresh();
    emit textsChanged();
    emit workersControllerChanged();
}
