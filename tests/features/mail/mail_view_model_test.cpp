/*
 * Checks the texts made for mails and the two models that stand between a MailboxController and
 * the screen. The model tests fill an in-memory store, load the controller from it and attach a
 * model; from then on changes to the controller show up in the model's properties, and the page
 * answers through its message, confirmRequested and detailRequested signals. Deleting a selection
 * and clearing read mails take two steps, a request that emits confirmRequested and a confirmAsync
 * call that carries it out or cancels. The expected model texts are English, set through the
 * shared LocalizationState.
 */
#include "application/state/mailbox_controller.h"
#include "core/clock.h"
#include "data/local/mail_local_store.h"
#include "data/local/preference_store.h"
#include "features/mail/mail_copy.h"
#include "features/mail/mailbox_page_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>
#include <QtTest/QSignalSpy>

namespace mail_view_model_test {

namespace {
// A named zone keeps the label cases the same on a machine set to another zone.
const QTimeZone kShanghai("Asia/Shanghai");

QDateTime at(int y, int mo, int d, int h, int mi) { return QDateTime(QDate(y, mo, d), QTime(h, mi), kShanghai); }

// A higher minute makes a newer mail, which fixes the mailbox order the selection test expects.
// Read mails get 09:00, after the creation times, which fall shortly past 08:00.
MailMessage mail(const QString &id, int minute, bool read = false) {
    MailMessage m;
    m.id = id;
    m.createdAt = Instant::fromLocalFields(2025, 3, 10, 8, minute);
    m.title = QStringLiteral("Title ") + id;
    m.body = QStringLiteral("Body ") + id;
    if (read) m.readAt = Instant::fromLocalFields(2025, 3, 10, 9);
    return m;
}
}  // namespace

TEST(MailCopy, TimeLabelsFollowTheCalendarOfNow) {
    // Ten past midnight shows that calendar days count, not hours passed: a mail from 23:50 is
    // only 20 minutes old and still reads as yesterday. Yesterday reaches back to 00:00 on March
    // 9; one minute earlier the label turns into month and day without a time, and a mail from
    // another year also shows the year.
    const QDateTime now = at(2025, 3, 10, 0, 10);
    struct Case {
        QDateTime created;
        const char *en;
        const char *zh;
    } cases[] = {
        {at(2025, 3, 10, 0, 5), "Today 00:05", "今天 00:05"},
        {at(2025, 3, 9, 23, 50), "Yesterday 23:50", "昨天 23:50"},
        {at(2025, 3, 9, 0, 0), "Yesterday 00:00", "昨天 00:00"},
        {at(2025, 3, 8, 23, 59), "Mar 8", "3月8日"},
        {at(2025, 1, 2, 9, 5), "Jan 2", "1月2日"},
        {at(2024, 12, 31, 23, 0), "12/31/24", "2024/12/31"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mail_copy::mailTimeLabel(AppLocalizations::english(), c.created, now), QString::fromUtf8(c.en));
        EXPECT_EQ(mail_copy::mailTimeLabel(AppLocalizations::chinese(), c.created, now), QString::fromUtf8(c.zh));
    }
    // A UTC time is read in the zone of now: 15:50 UTC is 23:50 in Shanghai.
    EXPECT_EQ(mail_copy::mailTimeLabel(AppLocalizations::english(),
                                       QDateTime(QDate(2025, 3, 9), QTime(15, 50), Qt::UTC), now),
              QStringLiteral("Yesterday 23:50"));
}

TEST(MailCopy, TitlesAndBodiesComeFromTheTemplateOrTheMail) {
    // A mail with a template takes its title and body from the localizations, so the stored title
    // must not appear.
    MailMessage signedIn;
    signedIn.mailTemplate = SystemMailTemplate::accountSignedIn;
    signedIn.title = QStringLiteral("ignored");
    signedIn.params.insert(QStringLiteral("account"), QStringLiteral("a@b.c"));
    EXPECT_EQ(mail_copy::mailTitle(AppLocalizations::english(), signedIn), QStringLiteral("New sign-in"));
    EXPECT_EQ(mail_copy::mailTitle(AppLocalizations::chinese(), signedIn), QStringLiteral("账号已登录"));
    EXPECT_EQ(mail_copy::mailBody(AppLocalizations::english(), signedIn),
              QStringLiteral("This device signed in as “a@b.c”. If this wasn't you, change your password."));
    // Without the parameter the quotes stay empty; a parameter that looks like a placeholder stays as sent.
    signedIn.params.clear();
    EXPECT_EQ(mail_copy::mailBody(AppLocalizations::english(), signedIn),
              QStringLiteral("This device signed in as “”. If this wasn't you, change your password."));
    EXPECT_EQ(mail_copy::mailBody(AppLocalizations::chinese(), signedIn),
              QStringLiteral("本设备已登录「」。若非本人操作，请及时修改密码。"));
    // The value equals the placeholder itself, so filling in the text again until no placeholder
    // was left would never end.
    signedIn.params.insert(QStringLiteral("account"), QStringLiteral("{account}"));
    EXPECT_EQ(mail_copy::mailBody(AppLocalizations::chinese(), signedIn),
              QStringLiteral("本设备已登录「{account}」。若非本人操作，请及时修改密码。"));

    // Without a template the mail's own texts are used: a missing title falls back to the general
    // one, and the body is trimmed.
    MailMessage server;
    server.body = QStringLiteral("  hello  \n");
    EXPECT_EQ(mail_copy::mailTitle(AppLocalizations::english(), server), QStringLiteral("System mail"));
    EXPECT_EQ(mail_copy::mailBody(AppLocalizations::english(), server), QStringLiteral("hello"));
    server.title = QStringLiteral("Welcome");
    server.body.reset();
    EXPECT_EQ(mail_copy::mailTitle(AppLocalizations::chinese(), server), QStringLiteral("Welcome"));
    // Qt compares a null and an empty string as equal, so this accepts either for a missing body.
    EXPECT_EQ(mail_copy::mailBody(AppLocalizations::chinese(), server), QString());

    // The name passed in is used for the tobbin category and ignored for the account category,
    // which has a translated label.
    EXPECT_EQ(mail_copy::mailCategoryLabel(AppLocalizations::chinese(), MailCategory::account, QStringLiteral("N")),
              QStringLiteral("账号"));
    EXPECT_EQ(mail_copy::mailCategoryLabel(AppLocalizations::english(), MailCategory::tobbin, QStringLiteral("N")),
              QStringLiteral("N"));
}

// The badge is empty at zero and exact up to 99, and from 100 it stays at 99+. The spoken label
// keeps the exact count, since it has no width to save.
TEST(MailCopy, BadgeAndEntryLabel) {
    struct Case {
        int unread;
        const char *badge;
        const char *en;
        const char *zh;
    } cases[] = {
        {0, "", "System mail", "系统邮件"},
        {1, "1", "System mail, 1 unread", "系统邮件，1 封未读"},
        {99, "99", "System mail, 99 unread", "系统邮件，99 封未读"},
        {100, "99+", "System mail, 100 unread", "系统邮件，100 封未读"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mail_copy::unreadBadgeText(c.unread), QString::fromUtf8(c.badge));
        EXPECT_EQ(mail_copy::entryAccessibleLabel(AppLocalizations::english(), c.unread), QString::fromUtf8(c.en));
        EXPECT_EQ(mail_copy::entryAccessibleLabel(AppLocalizations::chinese(), c.unread), QString::fromUtf8(c.zh));
    }
}

class MailboxPageModelTest : public ::testing::Test {
protected:
    void SetUp() override { LocalizationState::instance()->setLocalizations(AppLocalizations::english()); }
    // The localizations are shared by the whole process, so leaving English set would change the
    // texts later tests see.
    void TearDown() override { LocalizationState::instance()->setLocalizations(AppLocalizations::chinese()); }

    // Saves the mails under the guest owner, where the controller finds them when it loads without
    // an account. The load must come after the save, and the page is attached last, so it starts
    // with a filled mailbox.
    void start(const QList<MailMessage> &mails) {
        runTask(MailLocalStore(preferences).save(MailboxController::kGuestOwnerId, MailboxData().receiveAll(mails)));
        runTask(controller.load());
        page.setMailbox(&controller);
    }

    // Order matters: the controller is built from preferences, and page, declared last, is
    // destroyed first, before the controller it points to.
    std::shared_ptr<PreferenceStore> preferences = PreferenceStore::inMemory();
    MailboxController controller{preferences, std::make_shared<FakeClock>(Instant::fromLocalFields(2025, 3, 10, 12))};
    MailboxPageModel page;
};

TEST_F(MailboxPageModelTest, TopBarActionsFollowTheMailbox) {
    start({});
    EXPECT_TRUE(page.isEmpty());
    EXPECT_FALSE(page.canEnterSelection());
    EXPECT_FALSE(page.canClearRead());
    EXPECT_FALSE(page.showMarkAllRead());
    EXPECT_EQ(page.title(), QStringLiteral("Inbox"));

    // One new unread mail can be marked but not cleared. Marking it read swaps the two actions,
    // since one needs an unread mail and the other a read one.
    runTask(controller.receiveAll({SystemMailDraft{SystemMailTemplate::accountSignedIn, {}, QStringLiteral("u1")}}));
    EXPECT_FALSE(page.isEmpty());
    EXPECT_TRUE(page.showMarkAllRead());
    EXPECT_FALSE(page.canClearRead());
    runTask(controller.markAllRead());
    EXPECT_FALSE(page.showMarkAllRead());
    EXPECT_TRUE(page.canClearRead());
}

TEST_F(MailboxPageModelTest, SelectionModeTransitions) {
    start({mail(QStringLiteral("a"), 1), mail(QStringLiteral("b"), 2), mail(QStringLiteral("c"), 3)});
    page.enterSelection(QStringLiteral("b"));
    page.enterSelection(QStringLiteral("b"));  // a long press adds, never removes
    EXPECT_TRUE(page.selectionMode());
    EXPECT_EQ(page.selectedIds(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(page.title(), QStringLiteral("Selected (1)"));

    runTask(page.openMailAsync(QStringLiteral("a")));  // a tap toggles in selection mode
    // Ids stay in the order they were picked, b before a. Selecting all replaces that with the
    // mailbox order, newest first, hence c, b, a below.
    EXPECT_EQ(page.selectedIds(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_FALSE(page.allSelected());
    page.selectAll();
    EXPECT_TRUE(page.allSelected());
    EXPECT_EQ(page.selectedIds(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    page.selectAll();  // everything selected: clears, and stays in selection mode
    EXPECT_TRUE(page.selectedIds().isEmpty());
    EXPECT_TRUE(page.selectionMode());
    // An empty selection is a valid state of the mode: only deleting is blocked, and leaving the
    // mode takes its own call.
    EXPECT_FALSE(page.canDeleteSelected());

    page.toggleSelection(QStringLiteral("c"));
    page.toggleSelection(QStringLiteral("c"));
    EXPECT_TRUE(page.selectedIds().isEmpty());
    page.exitSelection();
    EXPECT_FALSE(page.selectionMode());
    EXPECT_EQ(page.title(), QStringLiteral("Inbox"));
}

TEST_F(MailboxPageModelTest, DeletingAndClearing) {
    // The steps below use up these mails one by one: c goes from its tile's menu, b through the
    // selection dialog, and a, the last one and read, through clearing. Each count of one in the
    // messages follows from that.
    start({mail(QStringLiteral("a"), 1, true), mail(QStringLiteral("b"), 2), mail(QStringLiteral("c"), 3, true)});
    QSignalSpy messages(&page, &MailboxPageModel::message);
    QSignalSpy confirms(&page, &MailboxPageModel::confirmRequested);

    // From a tile's menu: no dialog, one deleted.
    runTask(page.deleteMailsAsync({QStringLiteral("c")}));
    EXPECT_EQ(confirms.count(), 0);
    ASSERT_EQ(messages.count(), 1);
    // takeFirst also removes the entry, so later counts cover new messages only.
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("Deleted (1)"));
    runTask(page.deleteMailsAsync({QStringLiteral("c")}));  // nothing removed: no message
    EXPECT_EQ(messages.count(), 0);

    // A selection with a vanished id counts it in the title and dialog, not in the snack bar.
    page.enterSelection(QStringLiteral("c"));
    page.toggleSelection(QStringLiteral("b"));
    EXPECT_EQ(page.title(), QStringLiteral("Selected (2)"));
    page.requestDeleteSelected();
    ASSERT_EQ(confirms.count(), 1);
    EXPECT_EQ(confirms.at(0).at(1).toString(), QStringLiteral("This deletes 2 selected messages. It can't be undone."));
    runTask(page.confirmAsync(false));  // cancel keeps the selection
    EXPECT_TRUE(page.selectionMode());
    EXPECT_EQ(page.selectedIds().size(), 2);
    // The cancelled request left both ids selected, so the same deletion can be asked for again
    // without picking them anew.
    page.requestDeleteSelected();
    runTask(page.confirmAsync(true));
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("Deleted (1)"));
    EXPECT_FALSE(page.selectionMode());
    EXPECT_FALSE(controller.data().byId(QStringLiteral("b")));

    // Two delete requests have been recorded by now; clearing them lets the checks below count
    // from zero.
    confirms.clear();
    page.requestClearRead();
    ASSERT_EQ(confirms.count(), 1);
    EXPECT_EQ(confirms.at(0).at(0).toString(), QStringLiteral("Clear read messages?"));
    EXPECT_EQ(confirms.at(0).at(1).toString(), QStringLiteral("This deletes 1 read messages. It can't be undone."));
    runTask(page.confirmAsync(true));
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("Cleared read messages (1)"));
    EXPECT_TRUE(page.isEmpty());
    page.requestClearRead();  // nothing read: no dialog
    EXPECT_EQ(confirms.count(), 1);
}

TEST_F(MailboxPageModelTest, OpeningMarksReadThenShowsTheDetail) {
    start({mail(QStringLiteral("a"), 1)});
    QSignalSpy details(&page, &MailboxPageModel::detailRequested);
    runTask(page.openMailAsync(QStringLiteral("a")));
    ASSERT_EQ(details.count(), 1);
    EXPECT_TRUE(controller.data().byId(QStringLiteral("a"))->isRead());
    EXPECT_EQ(page.detailTitle(), QStringLiteral("Title a"));
    EXPECT_TRUE(page.detailRead());
    EXPECT_EQ(page.detailCategoryLabel(), QStringLiteral("System"));

    // These two calls hand back no task to wait for, so the test polls until the model shows the
    // result.
    page.toggleDetailRead();
    EXPECT_TRUE(waitUntil([&] { return !page.detailRead(); }));
    page.deleteDetail();
    EXPECT_TRUE(waitUntil([&] { return page.isEmpty(); }));
    EXPECT_EQ(page.detailTitle(), QStringLiteral("Title a"));  // the sheet keeps the mail it showed
}

TEST_F(MailboxPageModelTest, EntryModelFollowsTheUnreadCount) {
    start({mail(QStringLiteral("a"), 1), mail(QStringLiteral("b"), 2)});
    MailboxEntryModel entry;
    entry.setMailbox(&controller);
    // The spy starts after the mailbox is attached, so it records only what marking the mails read
    // causes.
    QSignalSpy changes(&entry, &MailboxEntryModel::changed);
    EXPECT_EQ(entry.badgeText(), QStringLiteral("2"));
    EXPECT_EQ(entry.accessibleLabel(), QStringLiteral("System mail, 2 unread"));
    runTask(controller.markAllRead());
    // At least one signal is enough; how many a single change emits is left open.
    EXPECT_GE(changes.count(), 1);
    EXPECT_FALSE(entry.showBadge());
    EXPECT_EQ(entry.accessibleLabel(), QStringLiteral("System mail"));
}

}  // namespace mail_view_model_test
