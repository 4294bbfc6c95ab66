/*
 * Holds one owner's mailbox in memory as a value, mirrors it to the store, and tells listeners
 * when it moves. An operation first waits for the owner's load, then derives a new mailbox from
 * the current one, swaps it in, queues a save and emits changed(), from which the narrower
 * property signals follow. Mails made locally and mails pulled from a remote source meet in
 * addMails(). The methods are coroutines, so the owner can change at a suspension point; loading
 * and pulling therefore remember the owner they began with and compare it afterwards.
 */
#include "application/state/mailbox_controller.h"

#include "application/state/moved_signal.h"

#include "core/async_serial_lock.h"
#include "core/clock.h"
#include "core/log_categories.h"
#include "data/remote/system_mail_source.h"

// The clock is copied into m_store and then moved into m_clock, so m_store must stay declared
// before m_clock or it would receive an emptied pointer.
MailboxController::MailboxController(std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<Clock> clock,
                                     QObject *parent)
    : QObject(parent),
      m_store(std::move(preferences), clock),
      m_clock(clock ? std::move(clock) : Clock::system()),
      m_saveChain(std::make_unique<AsyncSerialLock>()) {
    // Records the starting values, so the first changed() is compared with the state at
    // construction.
    m_told = {ownerId(), unreadCount(), messageCount(), isLoaded(), isPulling()};
    connect(this, &MailboxController::changed, this, &MailboxController::signalMovedProperties);
}

MailboxController::~MailboxController() = default;

// After dispose() the signals stop, but operations already running still update the data and
// finish their saves.
void MailboxController::notify() {
    if (!m_disposed) emit changed();
}

void MailboxController::signalMovedProperties() {
    signalIfMoved(this, m_told.ownerId, ownerId(), &MailboxController::ownerIdChanged);
    signalIfMoved(this, m_told.unreadCount, unreadCount(), &MailboxController::unreadCountChanged);
    signalIfMoved(this, m_told.messageCount, messageCount(), &MailboxController::messageCountChanged);
    signalIfMoved(this, m_told.loaded, isLoaded(), &MailboxController::loadedChanged);
    signalIfMoved(this, m_told.pulling, isPulling(), &MailboxController::pullingChanged);
}

void MailboxController::dispose() { m_disposed = true; }

// ---- loading ---------------------------------------------------------------------------------

QCoro::Task<> MailboxController::load() {
    // A QCoro task starts running at once and may be finished on return; the shared pointer lets
    // several callers await the same one.
    const auto task = std::make_shared<QCoro::Task<>>(runLoad());
    // A load started from outside counts as in flight too: operations wait for it instead of
    // reading the store a second time.
    if (!m_loaded && !task->isReady()) m_loadInFlight = task;
    co_await *task;
    // An owner switch may have put another load here meanwhile, and that one must not be cleared.
    if (m_loadInFlight == task) m_loadInFlight.reset();
}

QCoro::Task<> MailboxController::runLoad() {
    const QString owner = m_ownerId;
    std::optional<MailboxData> read;
    try {
        read = co_await m_store.load(owner);
    } catch (const std::exception &) {
        // Keep what is shown; the mailbox still counts as loaded.
    }
    // If A's load is suspended while B becomes the owner, A's mailbox is dropped here and m_loaded
    // stays false until B's load ends.
    if (owner != m_ownerId) co_return;  // the new owner's load is responsible
    if (read) m_data = *read;
    // Set after a failed read too, otherwise ensureLoaded() would loop forever.
    m_loaded = true;
    notify();
}

QCoro::Task<> MailboxController::ensureLoaded() {
    // Loops because the owner may change while a load runs: then the new owner's load decides.
    while (!m_loaded) {
        if (m_loadInFlight) {
            // The local copy keeps the task alive while awaited, since load() resets the member
            // when it finishes.
            const auto inFlight = m_loadInFlight;
            co_await *inFlight;
        } else {
            co_await load();
        }
    }
}

QCoro::Task<> MailboxController::switchOwner(QString ownerId) {
    if (ownerId != m_ownerId || !m_loaded) {
        m_ownerId = ownerId;
        m_loaded = false;
        // Forgetting the old owner's load makes ensureLoaded() start a new one instead of waiting
        // for it.
        m_loadInFlight.reset();
        m_data = MailboxData();
        notify();
    }
    co_await ensureLoaded();
}

// ---- changes ---------------------------------------------------------------------------------

QCoro::Task<> MailboxController::persist(QString ownerId, MailboxData mailbox) {
    // The turn is held until this coroutine ends, so saves are written one at a time. A failed
    // save is only logged: the change stays in memory and later saves still run.
    auto turn = co_await m_saveChain->acquire();
    try {
        co_await m_store.save(ownerId, mailbox);
    } catch (const std::exception &e) {
        qCWarning(lcStorage).noquote() << QStringLiteral("邮箱保存失败：") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<int> MailboxController::apply(Change change) {
    co_await ensureLoaded();
    const MailboxData before = m_data;
    const MailboxData after = change(before, m_clock->now());
    // A change without effect is neither saved nor announced.
    if (after.isSameAs(before)) co_return 0;
    m_data = after;
    // Take the save's place in the chain before anyone hears of the change: a listener that
    // changes the mailbox again must save after this one.
    QCoro::Task<> saved = persist(m_ownerId, after);
    notify();
    co_await std::move(saved);
    // The number of messages removed: 10 before and 7 after gives 3, while marking as read gives
    // 0. Both are snapshots, so changes made during the save do not distort it.
    co_return static_cast<int>(before.messages().size() - after.messages().size());
}

QCoro::Task<> MailboxController::markRead(QString id, bool read) {
    Change change = [id, read](const MailboxData &m, const Instant &now) { return m.markRead(id, read, now); };
    co_await apply(std::move(change));
}

QCoro::Task<> MailboxController::markAllRead() {
    Change change = [](const MailboxData &m, const Instant &now) { return m.markAllRead(now); };
    co_await apply(std::move(change));
}

QCoro::Task<int> MailboxController::deleteMails(QStringList ids) {
    Change change = [ids](const MailboxData &m, const Instant &) { return m.deleteMails(ids); };
    co_return co_await apply(std::move(change));
}

QCoro::Task<int> MailboxController::clearRead() {
    Change change = [](const MailboxData &m, const Instant &) { return m.clearRead(); };
    co_return co_await apply(std::move(change));
}

// ---- receiving -------------------------------------------------------------------------------

QCoro::Task<int> MailboxController::addMails(QList<MailMessage> mails) {
    co_await ensureLoaded();
    const QString owner = m_ownerId;
    const MailboxData before = m_data;
    const MailboxData after = before.receiveAll(mails);
    if (after.isSameAs(before)) co_return 0;
    m_data = after;
    QCoro::Task<> saved = persist(owner, after);
    notify();
    co_await std::move(saved);
    // Fewer than received when the mailbox was full and older messages were dropped.
    co_return static_cast<int>(after.messages().size() - before.messages().size());
}

QCoro::Task<int> MailboxController::receiveAll(QList<SystemMailDraft> drafts) {
    if (drafts.isEmpty()) co_return 0;
    // One instant for the whole batch, so its mails share the same creation time.
    const Instant now = m_clock->now();
    QList<MailMessage> mails;
    mails.reserve(drafts.size());
    for (const SystemMailDraft &draft : std::as_const(drafts)) {
        MailMessage message;
        message.id = MailMessage::localId(draft.account, draft.mailTemplate);
        message.category = mailCategoryForTemplate(draft.mailTemplate);
        message.createdAt = now;
        message.mailTemplate = draft.mailTemplate;
        message.params = draft.params;
        mails.append(message);
    }
    co_return co_await addMails(std::move(mails));
}

QCoro::Task<bool> MailboxController::receive(QString accountId, MailParams params, SystemMailTemplate mailTemplate) {
    SystemMailDraft draft;
    draft.mailTemplate = mailTemplate;
    draft.params = std::move(params);
    draft.account = std::move(accountId);
    QList<SystemMailDraft> drafts;  // no braced temporaries in coroutines: g++ 12 miscompiles them
    drafts.append(std::move(draft));
    // co_await binds tighter than the comparison, so the awaited count is what gets compared with
    // 0.
    co_return co_await receiveAll(std::move(drafts)) > 0;
}

QCoro::Task<int> MailboxController::pullRemote() {
    if (!m_systemMailSource || m_ownerId == kGuestOwnerId || m_pulling) co_return 0;
    const QString owner = m_ownerId;
    // A copy of its own keeps the source alive during the pull, even if the member is replaced.
    const std::shared_ptr<SystemMailRemoteSource> source = m_systemMailSource;
    m_pulling = true;  // set before waiting for the load, so a second request during it is dropped too
    co_await ensureLoaded();
    notify();
    int added = 0;
    try {
        const SystemMailPull pull = co_await source->pull();
        // Mails fetched for an owner who has since been switched away are discarded, so they never
        // land in the next owner's mailbox.
        if (pull.supported && !pull.mails.isEmpty() && owner == m_ownerId) added = co_await addMails(pull.mails);
    } catch (const std::exception &e) {
        qCDebug(lcSync).noquote() << QStringLiteral("系统邮件拉取失败：") + QString::fromUtf8(e.what());
    }
    // Reached after a failed pull as well, so a later request is not turned away; the failure
    // itself shows only as 0 added.
    m_pulling = false;
    notify();
    co_return added;
}
