/*
 * Drives a mailbox controller against a real SQLite preference store in a temporary directory,
 * with a fake clock and a fake remote source. Each test runs the controller's coroutines through
 * runTask, then compares three views: the data held in memory, the number of changed signals, and
 * what a second store opened on the same file reads back. Most cases start by switching to a
 * signed-in owner, since mailboxes are kept per owner. The overlapping cases hold several tasks at
 * once and finish them later, so that an owner switch falls between a change and its completion.
 */
#include "application/state/mailbox_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "data/remote/system_mail_source.h"
#include "core/app_error.h"
#include "support/debug_log_catcher.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <chrono>

namespace {

// The minute decides the order: lists are expected newest first, so mails made with minutes 1 and
// 2 come back as the second, then the first. Read mails get a 9:00 read time, later than the 8:xx
// creation times.
MailMessage serverMail(const QString &id, int minute, bool read = false) {
    MailMessage m;
    m.id = id;
    m.createdAt = Instant::fromUtcFields(2025, 3, 7, 8, minute);
    m.title = QStringLiteral("News ") + id;
    if (read) m.readAt = Instant::fromUtcFields(2025, 3, 7, 9, 0);
    return m;
}

// Answers each pull after a short pause (so owners can change meanwhile), counting requests.
class FakeMailSource final : public SystemMailRemoteSource {
public:
    QCoro::Task<SystemMailPull> pull() override {
        // Counted before the pause, so a pull that the controller drops on its own leaves the
        // count untouched.
        ++requests;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // Thrown after the pause, so the failure reaches a caller that is already suspended, not
        // one still starting its pull.
        if (failure) throw StateError(*failure);
        SystemMailPull pull;
        pull.mails = mails;
        pull.supported = supported;
        co_return pull;
    }
    QList<MailMessage> mails;
    bool supported = true;
    std::optional<QString> failure;
    int requests = 0;
};

class MailboxControllerTest : public ::testing::Test {
protected:
    // The members below have default initializers, which run before this body, so the directory
    // and clock are ready for open().
    MailboxControllerTest() { open(); }

    void open() {
        // The old controller goes before its store is replaced, so two controllers are not alive
        // over the same file.
        controller.reset();
        preferences = PreferenceStore::openSqlite(dir.filePath(QStringLiteral("prefs.sqlite")));
        controller = std::make_unique<MailboxController>(preferences, clock);
        QObject::connect(controller.get(), &MailboxController::changed, [this] { ++notifications; });
    }

    // What a fresh run would read for the owner.
    MailboxData storedFor(const QString &owner) {
        // Pending writes must reach the file first, because the second store sees only what is on
        // disk, not what this one still holds.
        preferences->flushBlocking();
        auto reopened = PreferenceStore::openSqlite(dir.filePath(QStringLiteral("prefs.sqlite")));
        return MailLocalStore(reopened).loadNow(owner);
    }

    QStringList idsOf(const MailboxData &m) const {
        QStringList ids;
        for (const auto &message : m.messages()) ids.append(message.id);
        return ids;
    }

    // Call this before switching to the owner: it writes to the store behind the controller's
    // back, and the controller picks the mails up when it loads that owner. The save task is not
    // awaited; the blocking flush completes the write.
    void seed(const QString &owner, const QList<MailMessage> &mails) {
        MailLocalStore(preferences).save(owner, MailboxData().receiveAll(mails));
        preferences->flushBlocking();
    }

    // Members are destroyed in reverse order, so the controller goes first, then the store, and
    // the directory holding the file last.
    QTemporaryDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 3, 7, 12, 0));
    std::shared_ptr<PreferenceStore> preferences;
    std::unique_ptr<MailboxController> controller;
    std::shared_ptr<FakeMailSource> source = std::make_shared<FakeMailSource>();
    // Tests set this back to zero after their setup, so that only the signals of the step under
    // test are counted.
    int notifications = 0;
};

}  // namespace

TEST_F(MailboxControllerTest, LoadsTheGuestFirstAndOtherOwnersOnSwitch) {
    runTask(MailLocalStore(preferences)
                .save(QStringLiteral("u1"), MailboxData().receiveAll({serverMail(QStringLiteral("a"), 1)})));
    runTask(
        MailLocalStore(preferences)
            .save(MailboxController::kGuestOwnerId, MailboxData().receiveAll({serverMail(QStringLiteral("g"), 1)})));
    EXPECT_EQ(controller->ownerId(), QStringLiteral("__guest__"));
    // Constructing the controller reads nothing; the guest's mails appear only after load().
    EXPECT_FALSE(controller->isLoaded());

    runTask(controller->load());
    EXPECT_EQ(idsOf(controller->data()), QStringList{QStringLiteral("g")});

    notifications = 0;
    runTask(controller->switchOwner(QStringLiteral("u1")));
    EXPECT_EQ(idsOf(controller->data()), QStringList{QStringLiteral("a")});
    EXPECT_EQ(controller->unreadCount(), 1);
    EXPECT_EQ(notifications, 2);  // emptied at the switch, then loaded

    runTask(controller->switchOwner(QStringLiteral("u1")));  // already held: nothing
    EXPECT_EQ(notifications, 2);
}

TEST_F(MailboxControllerTest, ChangesThatChangeNothingNeitherNotifyNorSave) {
    seed(QStringLiteral("u1"), {serverMail(QStringLiteral("a"), 1, true), serverMail(QStringLiteral("b"), 2)});
    runTask(controller->switchOwner(QStringLiteral("u1")));
    // With b read as well, markAllRead below has nothing left to change.
    runTask(controller->markRead(QStringLiteral("b")));
    notifications = 0;
    // Taken after the setup write, so the difference at the end belongs to the calls below.
    const auto writes = preferences->writesIssued();

    runTask(controller->markRead(QStringLiteral("a")));   // already read
    runTask(controller->markRead(QStringLiteral("zz")));  // unknown
    runTask(controller->markAllRead());                   // all read
    EXPECT_EQ(runTask(controller->deleteMails({QStringLiteral("zz")})), 0);
    runTask(controller->markRead(QStringLiteral("a"), false));  // this one changes
    runTask(controller->markRead(QStringLiteral("a"), false));
    EXPECT_EQ(notifications, 1);
    // Of the six calls only the first one turning a back to unread has an effect: one signal, one
    // write, and one unread mail in the stored copy.
    EXPECT_EQ(preferences->writesIssued(), writes + 1);
    EXPECT_EQ(storedFor(QStringLiteral("u1")).unreadCount(), 1);
}

TEST_F(MailboxControllerTest, QuickChangesAreSavedInOrderUnderTheOwnerOfEachChange) {
    seed(QStringLiteral("u1"),
         {serverMail(QStringLiteral("a"), 1), serverMail(QStringLiteral("b"), 2), serverMail(QStringLiteral("c"), 3)});
    runTask(controller->switchOwner(QStringLiteral("u1")));

    // Three changes without waiting, then an owner switch before any save has finished.
    QCoro::Task<> first = controller->markRead(QStringLiteral("a"));
    QCoro::Task<int> second = controller->deleteMails({QStringLiteral("b")});
    QCoro::Task<> switched = controller->switchOwner(QStringLiteral("u2"));
    // The switch started last but is finished first, so the two earlier tasks complete while u2 is
    // already the owner. Their saves must still land under u1.
    runTask(std::move(switched));
    QCoro::Task<> third = controller->markAllRead();  // u2's mailbox is empty: nothing to save
    runTask(std::move(first));
    EXPECT_EQ(runTask(std::move(second)), 1);
    runTask(std::move(third));

    const MailboxData u1 = storedFor(QStringLiteral("u1"));
    // Creation minute 3 puts c ahead of a; b is gone from the list and survives only as a deleted
    // id.
    EXPECT_EQ(idsOf(u1), (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
    EXPECT_TRUE(u1.byId(QStringLiteral("a"))->isRead());
    EXPECT_EQ(u1.deletedIds(), QStringList{QStringLiteral("b")});
    EXPECT_FALSE(preferences->containsKey(MailLocalStore::keyFor(QStringLiteral("u2"))));
    EXPECT_TRUE(controller->data().isEmpty());
}

TEST_F(MailboxControllerTest, DeletingAndClearingAnswerHowManyWentAndKeepTombstones) {
    seed(QStringLiteral("u1"), {serverMail(QStringLiteral("a"), 1), serverMail(QStringLiteral("b"), 2, true),
                                serverMail(QStringLiteral("c"), 3), serverMail(QStringLiteral("d"), 4, true),
                                serverMail(QStringLiteral("e"), 5)});
    runTask(controller->switchOwner(QStringLiteral("u1")));
    EXPECT_EQ(runTask(controller->deleteMails({QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("e")})), 3);
    EXPECT_EQ(runTask(controller->deleteMails({QStringLiteral("a")})), 0);
    // The unread a, c and e are already deleted, so the read b and d are what remains to clear.
    EXPECT_EQ(runTask(controller->clearRead()), 2);
    EXPECT_EQ(runTask(controller->clearRead()), 0);
    EXPECT_TRUE(controller->data().isEmpty());
    // Both ways of removal leave tombstones: three from deleteMails and two from clearRead.
    EXPECT_EQ(storedFor(QStringLiteral("u1")).deletedIds().size(), 5);
}

TEST_F(MailboxControllerTest, TheSignInWelcomeComesOncePerAccount) {
    runTask(controller->switchOwner(QStringLiteral("u1")));
    const MailParams params{{QStringLiteral("account"), QStringLiteral("Ada")}};
    EXPECT_TRUE(runTask(controller->receive(QStringLiteral("u1"), params, SystemMailTemplate::accountSignedIn)));
    // The id is built from the template and the first argument, so a repeat yields an id the
    // mailbox already holds and is refused.
    EXPECT_FALSE(runTask(controller->receive(QStringLiteral("u1"), params, SystemMailTemplate::accountSignedIn)));

    const MailMessage welcome = controller->messages().first();
    EXPECT_EQ(welcome.id, QStringLiteral("local:accountSignedIn:u1"));
    EXPECT_EQ(welcome.category, MailCategory::account);
    EXPECT_EQ(welcome.createdAt, clock->now());
    EXPECT_EQ(welcome.params, params);
    EXPECT_FALSE(welcome.title.has_value());

    EXPECT_EQ(runTask(controller->deleteMails({welcome.id})), 1);
    // The mail is gone but its tombstone still blocks the id.
    EXPECT_FALSE(runTask(controller->receive(QStringLiteral("u1"), params, SystemMailTemplate::accountSignedIn)));
    EXPECT_EQ(runTask(controller->receiveAll({})), 0);
    // The owner is still u1. Another first argument gives another id, which is neither held nor
    // deleted, so the mail is accepted.
    EXPECT_TRUE(runTask(controller->receive(QStringLiteral("u2"), params, SystemMailTemplate::accountSignedIn)));
}

TEST_F(MailboxControllerTest, PullsAddNewMailsForSignedInOwnersOneAtATime) {
    source->mails = {serverMail(QStringLiteral("s1"), 1), serverMail(QStringLiteral("s2"), 2)};

    runTask(controller->load());
    EXPECT_EQ(runTask(controller->pullRemote()), 0);  // no source yet
    controller->setSystemMailSource(source);
    EXPECT_EQ(runTask(controller->pullRemote()), 0);  // the guest never pulls
    // Both earlier calls returned before asking the source.
    EXPECT_EQ(source->requests, 0);

    runTask(controller->switchOwner(QStringLiteral("u1")));
    notifications = 0;
    QCoro::Task<int> first = controller->pullRemote();
    // The task runs up to the source's pause as soon as it is called, so the flag is already set
    // without awaiting anything.
    EXPECT_TRUE(controller->isPulling());
    EXPECT_EQ(runTask(controller->pullRemote()), 0);  // dropped while the first runs
    EXPECT_EQ(runTask(std::move(first)), 2);
    EXPECT_FALSE(controller->isPulling());
    EXPECT_EQ(source->requests, 1);
    EXPECT_EQ(notifications, 3);  // pull started, mails added, pull ended
    EXPECT_EQ(idsOf(storedFor(QStringLiteral("u1"))), (QStringList{QStringLiteral("s2"), QStringLiteral("s1")}));

    // Known and deleted mails do not come back.
    runTask(controller->deleteMails({QStringLiteral("s1")}));
    // The source still offers s1 and s2: the first is blocked by its tombstone, the second is
    // already held.
    EXPECT_EQ(runTask(controller->pullRemote()), 0);
    EXPECT_EQ(idsOf(controller->data()), QStringList{QStringLiteral("s2")});
}

TEST_F(MailboxControllerTest, APullWhoseOwnerChangedAddsNothing) {
    controller->setSystemMailSource(source);
    source->mails = {serverMail(QStringLiteral("s1"), 1)};
    runTask(controller->switchOwner(QStringLiteral("u1")));

    QCoro::Task<int> pull = controller->pullRemote();
    // Happens while the source is pausing, so the answer asked for under u1 arrives when u2 is the
    // owner.
    runTask(controller->switchOwner(QStringLiteral("u2")));
    EXPECT_EQ(runTask(std::move(pull)), 0);
    EXPECT_TRUE(controller->data().isEmpty());
    // The late mails are dropped altogether, neither saved for the owner who asked nor for the one
    // now shown.
    EXPECT_FALSE(preferences->containsKey(MailLocalStore::keyFor(QStringLiteral("u1"))));
    EXPECT_FALSE(preferences->containsKey(MailLocalStore::keyFor(QStringLiteral("u2"))));
}

TEST_F(MailboxControllerTest, FailedOrUnsupportedPullsBringNothing) {
    controller->setSystemMailSource(source);
    runTask(controller->switchOwner(QStringLiteral("u1")));
    source->mails = {serverMail(QStringLiteral("s1"), 1)};

    // The answer still carries a mail; the unsupported flag alone must keep it out.
    source->supported = false;
    EXPECT_EQ(runTask(controller->pullRemote()), 0);

    source->supported = true;
    source->failure = QStringLiteral("HTTP 500");
    DebugLogCatcher log;
    EXPECT_EQ(runTask(controller->pullRemote()), 0);
    EXPECT_EQ(log.countStartingWith(QStringLiteral("系统邮件拉取失败：HTTP 500")), 1);
    // The flag has to be cleared on failure too, or later pulls would be dropped as overlapping.
    EXPECT_FALSE(controller->isPulling());
    EXPECT_TRUE(controller->data().isEmpty());
}

TEST_F(MailboxControllerTest, ADisposedControllerNeverNotifies) {
    runTask(controller->switchOwner(QStringLiteral("u1")));
    notifications = 0;
    controller->dispose();
    // Disposing silences the signals but not the work: the mail is still accepted.
    EXPECT_TRUE(runTask(controller->receive(QStringLiteral("u1"), {}, SystemMailTemplate::accountSignedIn)));
    runTask(controller->switchOwner(QStringLiteral("u2")));
    EXPECT_EQ(notifications, 0);
}
