#include "app/account_workspace_switching.h"

#include "app/guest_merge_prompt.h"
#include "app/quillmere_app_state.h"
#include "app/signal_or_timeout.h"
#include "application/state/account_controller.h"
#include "application/state/mailbox_controller.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "application/state/todo_controller.h"
#include "application/state/todo_user_template_controller.h"
#include "core/app_error.h"
#include "core/log_categories.h"
#include "data/local/account_local_workspace_store.h"
#include "data/local/preference_store.h"
#include "data/local/shared_preferences_sync_store.h"
#include "data/sync/sync_error_mapper.h"
#include "domain/mail/mail_message.h"
#include "domain/todo/todo_category.h"
#include "domain/tobbin/tobbin_worker.h"
#include "domain/todo/todo_user_template.h"
#include "l10n/app_localizations.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtCore/QSet>
#include <QCoro/QCoroFuture>
#include <algorithm>
#include <chrono>

namespace {

// Reads each element alone, so one unreadable list or worker does not cost the others.
template <typename T, typename Read>
QList<T> readEach(const QList<QJsonObject> &objects, const char *what, Read read) {
    QList<T> out;
    for (const QJsonObject &o : objects) {
        try {
            out.append(read(o));
        } catch (const std::exception &e) {
            // Only std::exception is caught here; anything else thrown by a reader still leaves
            // the loop and reaches the caller.
            qCDebug(lcStorage).noquote() << "Workspace: skipped a" << what << ":" << sync_error_mapper::errorText(e);
        }
    }
    return out;
}

QList<TodoCategory> readLists(const QList<QJsonObject> &objects) {
    return readEach<TodoCategory>(objects, "list", [](const QJsonObject &o) { return TodoCategory::fromJson(o); });
}

QList<TobbinWorker> readWorkers(const QList<QJsonObject> &objects) {
    return readEach<TobbinWorker>(objects, "worker", [](const QJsonObject &o) { return TobbinWorker::fromJson(o); });
}

QList<TodoUserTemplate> readTemplates(const QList<QJsonObject> &objects) {
    QList<TodoUserTemplate> out = readEach<TodoUserTemplate>(
        objects, "template", [](const QJsonObject &o) { return TodoUserTemplate::fromJson(o); });
    // A template without a title is dropped after reading, so neither an applied workspace nor a
    // merge brings one in.
    out.removeIf([](const TodoUserTemplate &t) { return t.title.isEmpty(); });
    return out;
}

// `extra`'s elements whose id `base` lacks, appended to `base`.
template <typename T>
QList<T> appendNewById(QList<T> base, const QList<T> &extra) {
    // Ids taken from `extra` are recorded too, so a repeat inside `extra` is added once. Base a, b
    // with extra b, c, c gives a, b, c. Order is kept and `base` never shrinks, which lets callers
    // compare sizes to learn whether anything was added.
    QSet<QString> taken;
    for (const T &item : base) taken.insert(item.id);
    for (const T &item : extra) {
        if (taken.contains(item.id)) continue;
        taken.insert(item.id);
        base.append(item);
    }
    return base;
}

// Clears the flag when the scope ends, also on a failure.
class ApplyingRemote {
public:
    // The root must be alive here, since it is used without a check. The flag is a plain on/off
    // and does not count, so an inner scope would switch it off for the outer one.
    explicit ApplyingRemote(QPointer<QuillmereAppState> root) : m_root(std::move(root)) {
        m_root->setApplyingRemote(true);
    }
    ~ApplyingRemote() {
        // The scope spans co_await points, during which the root may be destroyed; the QPointer is
        // then null and there is no flag left to clear.
        if (m_root) m_root->setApplyingRemote(false);
    }

private:
    QPointer<QuillmereAppState> m_root;
};

}  // namespace

AccountWorkspaceSwitching::AccountWorkspaceSwitching(QuillmereAppState &root,
                                                     std::shared_ptr<AccountLocalWorkspaceStore> store,
                                                     GuestMergePrompt *prompt)
    : m_root(root), m_rootAlive(&root), m_store(std::move(store)), m_prompt(prompt) {
    // The prompt is optional. Without it no merge question can be asked, and a merge that needs
    // one stays pending.
    if (m_prompt)
        connect(m_prompt.data(), &GuestMergePrompt::presenterReadyChanged, this,
                &AccountWorkspaceSwitching::onPresenterReady);
}

AccountWorkspaceSwitching::~AccountWorkspaceSwitching() = default;

// Checks the QPointer first, because the m_root reference must not be touched once the root is
// destroyed. It reads members of this object, so coroutines test their own `self` pointer before
// calling it.
bool AccountWorkspaceSwitching::stillHere() const { return m_rootAlive && !m_root.isDisposed(); }

void AccountWorkspaceSwitching::startDetached(QCoro::Task<> task, const char *what) {
    // The lambda captures nothing and takes the task and text as parameters, which are kept in the
    // coroutine frame; captures would die with the temporary lambda at the first suspension.
    // `what` is kept as a bare pointer, so pass a string literal.
    [](QCoro::Task<> running, const char *step) -> QCoro::Task<> {
        try {
            co_await std::move(running);
        } catch (const StateError &) {
        } catch (...) {
            qCWarning(lcSync).noquote() << "Account workspace" << step
                                        << "failed:" << sync_error_mapper::errorText(std::current_exception());
        }
    }(std::move(task), what);
}

// Holds are counted because they nest: reconcile() takes one, reconcileSerialised() a second and
// loginFromGuest() a third. Only the step from 0 to 1 switches the root's sync hold on, and only
// the step back to 0 switches it off.
void AccountWorkspaceSwitching::hold() {
    if (m_holds++ == 0) m_root.setSyncHold(true);
}

void AccountWorkspaceSwitching::release() {
    if (--m_holds == 0 && stillHere()) m_root.setSyncHold(false);
}

// Compares the bound owner with the signed-in user at the moment of the call. The result can be
// outdated after any co_await, so it is worked out again once the lock is held.
AccountWorkspaceSwitchKind AccountWorkspaceSwitching::classifyNow() const {
    const AccountController *account = m_root.accountController();
    return classifyAccountWorkspaceSwitch(account->authResolved(), m_root.workspaceOwnerId(), account->syncUserId());
}

// ---- the serialised reconcile ----------------------------------------------------------------------------------

void AccountWorkspaceSwitching::reconcile() {
    if (!stillHere() || !m_root.syncStore()) return;
    // Held at once: a pass started by the same notification must not run over the old owner's data.
    if (!m_queuedHold && classifyNow() != AccountWorkspaceSwitchKind::none) {
        // Taken at most once per queued run, and tested before the m_queued check: if the first
        // request found nothing to do but a second one does, the hold must still start now.
        hold();
        m_queuedHold = true;
    }
    // Requests that arrive before the queued run gets its turn share that run, as it classifies
    // only after taking the lock.
    if (m_queued) return;
    m_queued = true;
    startDetached(runQueued(), "reconcile");
}

QCoro::Task<> AccountWorkspaceSwitching::runQueued() { co_await reconcileSerialised(true); }

// For callers that wait for the result: it leaves the queue flags alone, and a failure is thrown
// to the caller instead of being logged.
QCoro::Task<> AccountWorkspaceSwitching::reconcileAccountWorkspace() { co_await reconcileSerialised(false); }

QCoro::Task<> AccountWorkspaceSwitching::reconcileSerialised(bool queued) {
    QPointer self(this);
    // The lock is reached through a local copy, because this object may be destroyed while the
    // coroutine waits for its turn.
    const auto lock = m_lock;
    auto turn = co_await lock->acquire();
    if (!self) co_return;
    // From here on, a new request needs a reconcile of its own: this one has classified.
    const bool preHeld = queued && std::exchange(m_queuedHold, false);
    if (queued) m_queued = false;
    std::exception_ptr failure;
    bool held = false;
    try {
        // Classified again under the lock, since the run before may already have made the switch.
        // In that case nothing is held here and only the queued hold is given back.
        if (stillHere() && m_root.syncStore() && classifyNow() != AccountWorkspaceSwitchKind::none) {
            hold();
            held = true;
            co_await waitForRestoredTodos();
            if (self) co_await waitForRunningPass();
            if (self && stillHere()) co_await reconcileOnce();
        }
    } catch (...) {
        // Kept instead of thrown on, so that the holds, the lock and the signal below are dealt
        // with on failure as well.
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (held) release();
    if (preHeld) release();
    // Freed before the signal and before the guest merge, which takes the same lock itself.
    // reconcileEnded is emitted after failures and after runs with nothing to do; the guest merge
    // is started only after success.
    turn.release();
    emit reconcileEnded();
    if (failure) std::rethrow_exception(failure);
    startDetached(resumePendingGuestMerge(), "guest merge");
}

// Capturing before the start-up restore has put the stored list in would save an empty one.
QCoro::Task<> AccountWorkspaceSwitching::waitForRestoredTodos() {
    QPointer self(this);
    while (self && stillHere() && !m_root.todosRestored()) {
        // Each wait is limited to one second and the loop then tests the state again, so a missed
        // signal or a disposed root cannot leave it waiting for good.
        const std::chrono::milliseconds step(1000);
        QFuture<void> restored = signalOrTimeout(&m_root, &QuillmereAppState::todosRestoredChanged, step);
        co_await restored;
    }
}

// A pass that started before the hold finishes on its own (its writes stop once its user is gone).
QCoro::Task<> AccountWorkspaceSwitching::waitForRunningPass() {
    QPointer self(this);
    while (self && stillHere() && m_root.isSyncing()) {
        const std::chrono::milliseconds step(1000);
        QFuture<void> ended = signalOrTimeout(&m_root, &QuillmereAppState::syncPassEnded, step);
        co_await ended;
    }
}

QCoro::Task<> AccountWorkspaceSwitching::reconcileOnce() {
    QPointer self(this);
    // User and owner are read once, before the first wait, so every step of this switch works with
    // the same pair even if the account changes meanwhile; a later reconcile deals with that
    // change.
    const std::optional<QString> user = m_root.accountController()->syncUserId();
    const std::optional<QString> owner = m_root.workspaceOwnerId();
    const auto kind = classifyNow();
    qCDebug(lcSync).noquote() << "Workspace switch:" << accountWorkspaceSwitchKindText(kind);
    switch (kind) {
    case AccountWorkspaceSwitchKind::none: co_return;
    case AccountWorkspaceSwitchKind::bindCurrent: {
        const QString current = user.value_or(kGuestWorkspaceOwner);
        // No copy of the loaded data: it is the owner's own, and every switch away puts it away
        // first (a copy here doubled the store and its memory on a first start).
        co_await bindColdArchiveOwner(current);
        if (!self) co_return;
        // The owner is stored after the binding has succeeded. An exception before this point
        // leaves the previously stored owner in place.
        co_await m_store->saveOwner(current);
        if (user) co_await m_root.synchronizeAfterLogin(*user);
        break;
    }
    case AccountWorkspaceSwitchKind::logoutToGuest: {
        // Without a previous account there is nothing to put away, and data already owned by the
        // guest must not be saved as an account's.
        if (owner && *owner != kGuestWorkspaceOwner) co_await captureActiveWorkspace(*owner);
        if (!self) co_return;
        // The guest has its own data back: nothing waits to be merged any more.
        m_root.preferences()->remove(kPendingMergeKey);
        m_mergeDeferred = false;
        AccountLocalWorkspace guest = co_await m_store->load(kGuestWorkspaceOwner);
        co_await applyWorkspace(std::move(guest));
        if (!self) co_return;
        co_await bindColdArchiveOwner(kGuestWorkspaceOwner);
        if (!self) co_return;
        co_await m_store->saveOwner(kGuestWorkspaceOwner);
        break;
    }
    case AccountWorkspaceSwitchKind::loginFromGuest: co_await loginFromGuest(*user); break;
    case AccountWorkspaceSwitchKind::switchAccount: {
        // The capture has to come first: applyWorkspace() replaces the loaded data, and what was
        // not saved under the old owner by then is gone.
        co_await captureActiveWorkspace(*owner);
        if (!self) co_return;
        AccountLocalWorkspace next = co_await m_store->load(*user);
        co_await applyWorkspace(std::move(next));
        if (!self) co_return;
        co_await bindColdArchiveOwner(*user);
        if (!self) co_return;
        co_await m_store->saveOwner(*user);
        co_await m_root.synchronizeAfterLogin(*user);
        break;
    }
    }
    if (!self || !stillHere()) co_return;
    // Reached after every case with a signed-in user, including the guest sign-in, but not when a
    // step threw.
    if (user) co_await onAccountMailboxReady(*user);
}

// ---- sign-in from the guest workspace --------------------------------------------------------------------------

QCoro::Task<> AccountWorkspaceSwitching::loginFromGuest(QString user) {
    QPointer self(this);
    hold();
    std::exception_ptr failure;
    try {
        // Saved first and loaded back below, so the guest copy used for the merge is the latest
        // one and also stays in the store while the question is open.
        co_await captureActiveWorkspace(kGuestWorkspaceOwner);
        if (!self) co_return;
        AccountLocalWorkspace guest = co_await m_store->load(kGuestWorkspaceOwner);
        AccountLocalWorkspace account = co_await m_store->load(user);
        co_await applyWorkspace(std::move(account));
        if (!self) co_return;
        co_await bindColdArchiveOwner(user);
        if (!self) co_return;
        co_await m_store->saveOwner(user);
        // Comes before the merge, so the account snapshot that settleGuestMerge() compares with
        // the guest's data includes whatever this brings in.
        co_await m_root.synchronizeAfterLogin(user, false);
        if (!self || !stillHere()) co_return;
        const bool settled = co_await settleGuestMerge(user, std::move(guest));
        if (!self || !stillHere()) co_return;
        if (!settled) m_root.preferences()->setString(kPendingMergeKey, user);
        // The hold taken above is still in force, so this pass has to be told to ignore it. It
        // runs whether or not the merge was settled.
        const SyncPassOptions options{.ignoreHold = true, .markUser = user};
        co_await m_root.synchronizeNow(options);
        if (!self || !stillHere()) co_return;
        // Seeding waits for a pass without an error; after a failed one, an empty list would not
        // show that the remote side is empty.
        if (!m_root.accountController()->lastSyncError()) co_await m_root.seedCategoriesIfRemoteEmpty();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    release();
    if (failure) std::rethrow_exception(failure);
}

// Returns true when the guest's data is dealt with: no question was needed, or it was answered
// with yes or no. False means undecided or interrupted, and the guest copy and the pending key
// stay for a later try.
QCoro::Task<bool> AccountWorkspaceSwitching::settleGuestMerge(QString user, AccountLocalWorkspace guest) {
    QPointer self(this);
    const AccountLocalWorkspace account = currentWorkspaceSnapshot();
    if (needsGuestMergePrompt(account, guest)) {
        AccountWorkspaceMerge merge = mergeGuestIntoAccount(account, guest);
        // Written before asking: a question still open when the app quits is asked at the next start.
        m_root.preferences()->setString(kPendingMergeKey, user);
        // Sampled before the question and tested again afterwards. If the presenter went away in
        // between, the missing answer does not count as put off, and the next ready presenter can
        // ask again.
        const bool presenter = m_prompt && m_prompt->presenterReady();
        const std::optional<bool> answer = co_await confirmMergeGuestData(merge);
        if (!self || !stillHere()) co_return false;
        // Closed undecided, or nobody could be asked: the guest's data stays until somebody answers.
        if (!answer) {
            // Asked and put off: not again in this run, or the dialog would come straight back.
            if (presenter && m_prompt && m_prompt->presenterReady()) m_mergeDeferred = true;
            co_return false;
        }
        if (*answer) {
            co_await applyGuestTodoMerge(std::move(merge));
            if (!self || !stillHere()) co_return false;
            co_await m_store->save(user, currentWorkspaceSnapshot());
        }
    }
    // A no arrives here as well as a yes: either way the question is closed, so the pending key
    // goes and no later start asks it again.
    co_await m_store->clear();
    m_root.preferences()->remove(kPendingMergeKey);
    co_return true;
}

// A merge question that no window could show is asked once one can, of the account it was for.
QCoro::Task<> AccountWorkspaceSwitching::resumePendingGuestMerge() {
    QPointer self(this);
    // These checks need no lock and end most pointless calls early, for example when the user
    // already put the question off in this run or a dialog is open.
    if (!stillHere() || m_mergeDeferred || !m_prompt || !m_prompt->presenterReady() || m_prompt->isOpen()) co_return;
    const auto pendingFor = m_root.preferences()->getString(kPendingMergeKey);
    const auto user = m_root.accountController()->syncUserId();
    // The three ids must agree: the account the question was for, the signed-in user and the bound
    // owner. A guest session has no user id, so it never matches a stored key.
    if (!pendingFor || pendingFor != user || m_root.workspaceOwnerId() != user) co_return;
    if (!m_store->contains(kGuestWorkspaceOwner)) {
        m_root.preferences()->remove(kPendingMergeKey);
        co_return;
    }
    const auto lock = m_lock;
    auto turn = co_await lock->acquire();
    // Checked again because the wait for the lock may have let an account switch run, or another
    // resume settle the merge and remove the guest copy.
    if (!self || !stillHere() || m_root.accountController()->syncUserId() != user ||
        m_root.workspaceOwnerId() != user || !m_store->contains(kGuestWorkspaceOwner))
        co_return;
    hold();
    std::exception_ptr failure;
    try {
        // At start-up the question can come before the stored list is in: a merge applied then
        // would be replaced by that list, and the guest's todos lost with the question answered.
        co_await waitForRestoredTodos();
        if (self) co_await waitForRunningPass();
        if (self && stillHere()) {
            AccountLocalWorkspace guest = co_await m_store->load(kGuestWorkspaceOwner);
            const bool settled = co_await settleGuestMerge(*user, std::move(guest));
            // Only a settled merge needs a pass of its own; an undecided one changed nothing in
            // the account, and release() below lets normal syncing go on.
            if (self && stillHere() && settled) {
                const SyncPassOptions options{.ignoreHold = true, .markUser = *user};
                co_await m_root.synchronizeNow(options);
                if (self && stillHere() && !m_root.accountController()->lastSyncError())
                    co_await m_root.seedCategoriesIfRemoteEmpty();
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    release();
    turn.release();
    if (failure) std::rethrow_exception(failure);
}

void AccountWorkspaceSwitching::onPresenterReady() {
    if (m_prompt && m_prompt->presenterReady()) startDetached(resumePendingGuestMerge(), "guest merge");
}

// The answer has three states: yes, no, and nullopt for closed undecided or no prompt. The merge
// is taken by reference, which holds because the caller awaits this call and keeps the merge in
// its own frame.
QCoro::Task<std::optional<bool>> AccountWorkspaceSwitching::confirmMergeGuestData(const AccountWorkspaceMerge &merge) {
    if (!m_prompt) co_return std::nullopt;
    const std::optional<bool> answer = co_await m_prompt->ask(merge.liveAddedTodoCount, m_root.currentL10n());
    co_return answer;
}

QCoro::Task<> AccountWorkspaceSwitching::applyGuestTodoMerge(AccountWorkspaceMerge merge) {
    QPointer self(this);
    ListsController *listStore = m_root.listsController();
    TodoController *todos = m_root.todoController();
    // Remembered before anything is replaced; both the choice of lists to add and the later
    // decision to queue a list sync depend on it.
    const QStringList listIdsBefore = TodoCategoryListX::ids(listStore->categories());
    // Built on what is loaded now, not on the snapshot the question was asked with: whatever
    // changed while the question was open stays.
    const QList<Todo> current = todos->todos().toList();
    QList<Todo> added;
    const QSet<QString> addedIds(merge.addedTodoIds.cbegin(), merge.addedTodoIds.cend());
    for (const Todo &t : merge.workspace.todos)
        if (addedIds.contains(t.id)) added.append(t);
    const QList<Todo> mergedTodos = unionRemoteAndLocalOnly(added, current);
    QList<TodoCategory> lists = listStore->categories();
    for (const TodoCategory &list : readLists(merge.workspace.categories)) {
        if (!listIdsBefore.contains(list.id)) lists.append(list);
    }
    {
        ApplyingRemote applying(m_rootAlive);
        todos->restore(mergedTodos);
        co_await m_root.persistTodos();
        if (!self || !stillHere()) co_return;
        listStore->replaceCategoriesForAccountSwitch(lists);
        m_root.migrateTodoCategoryReferences();
    }
    if (!merge.addedTodoIds.isEmpty()) {
        todos->markDirty(merge.addedTodoIds);
        // Persisted a second time because the dirty marks were set after the first write.
        co_await m_root.persistTodos();
        if (!self || !stillHere()) co_return;
    }
    if (const auto syncStore = m_root.syncStore(); syncStore && !merge.workspace.outbox.isEmpty()) {
        const QList<SyncOperation> stored = syncStore->outboxNow();
        const QList<SyncOperation> combined = appendOperationsByKey(stored, merge.workspace.outbox);
        // Combining only appends, so an equal size means nothing new and the write is skipped.
        if (combined.size() != stored.size()) syncStore->writeOutbox(combined);
    }
    // One queued sync covers all added lists, hence the break: with two new lists it is still
    // queued once.
    for (const TodoCategory &list : lists) {
        if (!listIdsBefore.contains(list.id)) {
            co_await m_root.queueCategoriesSync();
            if (!self || !stillHere()) co_return;
            break;
        }
    }
    TobbinWorkersController *workerList = m_root.tobbinWorkersController();
    const QList<TobbinWorker> workersBefore = workerList->tobbinWorkers();
    const QList<TobbinWorker> workers = appendNewById(workersBefore, readWorkers(merge.addedWorkers));
    // With 3 workers loaded and 2 offered, one of them under a known id, the result has 4 and is
    // applied; with both known it stays 3 and nothing is queued.
    if (workers.size() != workersBefore.size()) {
        workerList->replaceTobbinWorkersForAccountSwitch(workers);
        co_await m_root.queueTobbinWorkersSync();
        if (!self || !stillHere()) co_return;
    }
    TodoUserTemplateController *templates = m_root.templateController();
    const QList<TodoUserTemplate> templatesBefore = templates->templates();
    QList<TodoUserTemplate> nextTemplates = appendNewById(templatesBefore, readTemplates(merge.addedTemplates));
    if (nextTemplates.size() != templatesBefore.size()) {
        // Newest first, as the controller keeps them; beyond its limit the oldest fall off.
        std::stable_sort(
            nextTemplates.begin(), nextTemplates.end(),
            [](const TodoUserTemplate &a, const TodoUserTemplate &b) { return a.createdAt.isAfter(b.createdAt); });
        co_await templates->replaceTemplates(nextTemplates);
        if (!self || !stillHere()) co_return;
        co_await m_root.queueTodoUserTemplatesSync();
    }
}

// ---- capture, apply and bind -------------------------------------------------------------------------------------

AccountLocalWorkspace AccountWorkspaceSwitching::currentWorkspaceSnapshot() const {
    AccountLocalWorkspace workspace;
    workspace.todos = m_root.todoController()->todos().toList();
    if (const auto syncStore = m_root.syncStore()) {
        workspace.records = syncStore->recordsNow();
        workspace.outbox = syncStore->outboxNow();
        workspace.cursor = syncStore->cursorNow();
    }
    for (const TodoCategory &list : m_root.listsController()->categories()) workspace.categories.append(list.toJson());
    for (const TobbinWorker &worker : m_root.tobbinWorkersController()->tobbinWorkers()) {
        QJsonObject o = worker.toSyncJson();
        // Added on top of the sync form so the local copy keeps the path. A worker without one
        // gets an explicit null.
        o.insert(QStringLiteral("workspacePath"),
                 worker.workspacePath ? QJsonValue(*worker.workspacePath) : QJsonValue(QJsonValue::Null));
        workspace.tobbinWorkers.append(o);
    }
    for (const TodoUserTemplate &t : m_root.templateController()->templates()) workspace.templates.append(t.toJson());
    return workspace;
}

QCoro::Task<> AccountWorkspaceSwitching::captureActiveWorkspace(QString owner) {
    // The snapshot is built as an argument, before save() can suspend, so changes made during the
    // write are not mixed into it.
    co_await m_store->save(owner, currentWorkspaceSnapshot());
}

QCoro::Task<> AccountWorkspaceSwitching::applyWorkspace(AccountLocalWorkspace workspace) {
    QPointer self(this);
    const auto syncStore = m_root.syncStore();
    if (!syncStore) co_return;
    ApplyingRemote applying(m_rootAlive);
    m_root.todoController()->restore(workspace.todos);
    co_await m_root.persistTodos();
    if (!self || !stillHere()) co_return;
    co_await syncStore->replaceSnapshot(workspace.cursor, workspace.outbox, workspace.records);
    if (!self || !stillHere()) co_return;
    m_root.listsController()->replaceCategoriesForAccountSwitch(readLists(workspace.categories));
    m_root.tobbinWorkersController()->replaceTobbinWorkersForAccountSwitch(readWorkers(workspace.tobbinWorkers));
    m_root.forgetWorkerPresence();
    m_root.migrateTodoCategoryReferences();
    co_await m_root.templateController()->replaceTemplates(readTemplates(workspace.templates));
}

QCoro::Task<> AccountWorkspaceSwitching::bindColdArchiveOwner(QString owner) {
    // Set before the first wait, so from here on classifyNow() sees the new owner.
    m_root.setWorkspaceOwnerId(owner);
    // Mailbox switch and sweep run detached: their failures are logged and do not stop the account
    // switch. ensureColdArchiveOwner() is awaited, so its failure does, before the caller stores
    // the owner.
    startDetached(m_root.mailboxController()->switchOwner(owner), "mailbox owner");
    co_await m_root.ensureColdArchiveOwner();
    if (stillHere()) startDetached(m_root.runColdArchiveSweep(), "archive sweep");
}

QCoro::Task<> AccountWorkspaceSwitching::onAccountMailboxReady(QString user) {
    QPointer self(this);
    const AccountController *account = m_root.accountController();
    // Takes the first label that is not blank: name, then e-mail, then user id. A name of two
    // spaces trims to nothing, so the e-mail is used.
    QString label = account->syncUserName().value_or(QString()).trimmed();
    if (label.isEmpty()) label = account->syncUserEmail().value_or(QString()).trimmed();
    if (label.isEmpty()) label = user;
    MailboxController *mailbox = m_root.mailboxController();
    MailParams params;
    params.insert(QStringLiteral("account"), label);
    auto received = mailbox->receive(user, params, SystemMailTemplate::accountSignedIn);
    // The sign-in message is finished before the remote pull starts, so the two do not work on the
    // mailbox at once.
    co_await received;
    if (!self || !stillHere()) co_return;
    co_await mailbox->pullRemote();
}
