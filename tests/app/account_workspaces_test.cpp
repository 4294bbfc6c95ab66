#include "app/account_workspace_switching.h"
#include "app/guest_merge_prompt.h"
#include "app/root_fixture.h"

#include "application/state/cold_archive_controller.h"
#include "application/state/mailbox_controller.h"
#include "data/local/account_local_workspace_store.h"
#include "data/local/todo_local_store.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The root with its account workspaces, and a merge prompt the test answers in place of a window.
class AccountWorkspaces : public RootFixture {
protected:
    void startRoot() {
        root = std::make_unique<QuillmereAppState>(services());
        root->setSupervisorDispatch(dispatch);
        store = AccountLocalWorkspaceStore::create(prefs);
        switcher = std::make_shared<AccountWorkspaceSwitching>(*root, store, &prompt);
        root->setAccountWorkspaceSwitcher(switcher);
        QObject::connect(root.get(), &QuillmereAppState::syncPassEnded, [this] { ++passes; });
        QObject::connect(switcher.get(), &AccountWorkspaceSwitching::reconcileEnded, [this] { ++reconciles; });
        ASSERT_TRUE(waitUntil([&] { return root->backendsReadyOnce() && settings()->authResolved(); }));
        quiet();
    }
    // Until no reconcile, pass or question is under way (or a question waits).
    void quiet() {
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return prompt.isOpen() || (!switcher->isReconciling() && !root->isSyncing() && !root->syncHold());
        }));
        settle();
    }
    QString signInAs(const QString &email) {
        if (!emulator.userByEmail(email)) emulator.addUser(email, u"password1"_s, email.section(u'@', 0, 0));
        runTask(settings()->signInWithPassword(email, u"password1"_s));
        quiet();
        return *settings()->syncUserId();
    }
    void signOut() {
        runTask(settings()->signOutSync());
        quiet();
    }
    QStringList serverTodoIds() {
        QStringList ids;
        for (const QJsonObject &row : emulator.rows(u"sync_records"_s))
            if (row.value(u"entity_type"_s).toString() == u"todo"_s && row.value(u"deleted_at"_s).toString().isEmpty())
                ids << row.value(u"record_id"_s).toString();
        ids.sort();
        return ids;
    }
    QStringList sortedTitles() {
        QStringList out;
        for (const Todo &t : todos()->todos())
            if (!t.isDeleted()) out << t.title;
        out.sort();
        return out;
    }
    // Two live todos and one deleted, in a list of the guest's own.
    QString makeGuestData() {
        EXPECT_TRUE(settings()->saveCategory(u"list_alt"_s, u"Guest list"_s, u""_s));
        const QString listId = settings()->categories().last().id;
        todos()->create({.title = u"Guest one"_s, .categoryId = listId});
        todos()->create({.title = u"Guest two"_s, .categoryId = listId});
        todos()->deleteTodo(*todos()->create({.title = u"Guest gone"_s, .categoryId = listId}));
        settle();
        return listId;
    }
    bool guestWorkspaceStored() const { return store->contains(kGuestWorkspaceOwner); }

    GuestMergePrompt prompt;
    std::shared_ptr<AccountLocalWorkspaceStore> store;
    std::shared_ptr<AccountWorkspaceSwitching> switcher;
    int reconciles = 0;
};

}  // namespace

TEST_F(AccountWorkspaces, FirstStartBindsTheGuestWithoutSyncOrMail) {
    startRoot();
    EXPECT_EQ(root->workspaceOwnerId(), kGuestWorkspaceOwner);
    EXPECT_EQ(prefs->getString(AccountLocalWorkspaceStore::kOwnerKey), kGuestWorkspaceOwner);
    EXPECT_TRUE(guestWorkspaceStored());
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(root->mailboxController()->messageCount(), 0);
    // Further notifications classify nothing.
    const int before = reconciles;
    settings()->setAmbientSound(!settings()->ambientSound());
    quiet();
    EXPECT_EQ(reconciles, before + 1);
    EXPECT_EQ(root->workspaceOwnerId(), kGuestWorkspaceOwner);
}

TEST_F(AccountWorkspaces, GuestSignInMergesOnYes) {
    startRoot();
    prompt.setPresenterReady(true);
    const QString guestList = makeGuestData();
    settings()->setLanguage(AppLanguage::english);
    emulator.addUser(u"ada@example.com"_s, u"password1"_s, u"Ada"_s);
    runTask(settings()->signInWithPassword(u"ada@example.com"_s, u"password1"_s));
    ASSERT_TRUE(waitUntil([&] { return prompt.isOpen(); }));
    // Deleted guest todos are not counted; sync waits for the answer.
    EXPECT_TRUE(prompt.text().startsWith(u"2 todos were created on this device"_s)) << prompt.text().toStdString();
    EXPECT_EQ(prompt.title(), u"Merge Unsigned-in Data"_s);
    EXPECT_TRUE(root->syncHold());
    const int passesBefore = passes;
    runTask(root->synchronizeNow());
    EXPECT_EQ(passes, passesBefore);

    prompt.answer(true);
    quiet();
    timers->advance(3s);
    quiet();
    EXPECT_EQ(sortedTitles(), (QStringList{u"Guest one"_s, u"Guest two"_s}));
    EXPECT_TRUE(TodoCategoryListX::ids(settings()->categories()).contains(guestList));
    EXPECT_EQ(serverTodoIds().size(), 2);
    bool listsDocument = false;
    for (const QJsonObject &row : emulator.rows(u"sync_records"_s))
        listsDocument |= row.value(u"entity_type"_s).toString() == u"todo_categories"_s;
    EXPECT_TRUE(listsDocument);
    EXPECT_FALSE(guestWorkspaceStored());
    EXPECT_EQ(root->workspaceOwnerId(), settings()->syncUserId());
    EXPECT_FALSE(root->syncHold());
    // The account's workspace was saved with the merged todos, and the sign-in mail arrived.
    EXPECT_EQ(store->loadNow(*settings()->syncUserId()).todos.size(), 3);
    EXPECT_EQ(root->mailboxController()->messageCount(), 1);
}

TEST_F(AccountWorkspaces, GuestSignInDiscardLeavesTheAccountAsItWas) {
    startRoot();
    prompt.setPresenterReady(true);
    makeGuestData();
    const QString ada = emulator.addUser(u"ada@example.com"_s, u"password1"_s, u"Ada"_s);
    OtherDevice other(emulator, ada);
    Todo remote;
    remote.id = u"1700000000000000"_s;
    remote.title = u"From the account"_s;
    remote.createdAt = remote.updatedAt = Instant::fromUtcFields(2025, 3, 1);
    other.put(u"todo"_s, remote.toSyncPayload(), remote.id);

    runTask(settings()->signInWithPassword(u"ada@example.com"_s, u"password1"_s));
    ASSERT_TRUE(waitUntil([&] { return prompt.isOpen(); }));
    prompt.answer(false);
    quiet();
    timers->advance(3s);
    quiet();
    EXPECT_EQ(sortedTitles(), QStringList{u"From the account"_s});
    EXPECT_EQ(serverTodoIds(), QStringList{remote.id});
    EXPECT_FALSE(guestWorkspaceStored());

    // Signing out leaves the guest with an empty workspace and keeps the account's under its id.
    signOut();
    EXPECT_EQ(root->workspaceOwnerId(), kGuestWorkspaceOwner);
    EXPECT_TRUE(sortedTitles().isEmpty());
    EXPECT_EQ(store->loadNow(ada).todos.size(), 1);
}

TEST_F(AccountWorkspaces, WithoutAWindowTheGuestDataWaitsForAnAnswer) {
    startRoot();
    makeGuestData();
    const QString ada = signInAs(u"ada@example.com"_s);
    // Nobody could be asked: nothing merged, nothing lost.
    EXPECT_FALSE(prompt.isOpen());
    EXPECT_TRUE(sortedTitles().isEmpty());
    EXPECT_TRUE(guestWorkspaceStored());
    EXPECT_EQ(prefs->getString(AccountWorkspaceSwitching::kPendingMergeKey), ada);
    EXPECT_TRUE(serverTodoIds().isEmpty());

    // A window comes: the question is asked then.
    prompt.setPresenterReady(true);
    ASSERT_TRUE(waitUntil([&] { return prompt.isOpen(); }));
    prompt.answer(true);
    quiet();
    EXPECT_EQ(sortedTitles(), (QStringList{u"Guest one"_s, u"Guest two"_s}));
    EXPECT_FALSE(guestWorkspaceStored());
    EXPECT_FALSE(prefs->containsKey(AccountWorkspaceSwitching::kPendingMergeKey));
}

TEST_F(AccountWorkspaces, GuestWithNothingOfItsOwnIsClearedWithoutAQuestion) {
    startRoot();
    prompt.setPresenterReady(true);
    todos()->deleteTodo(*todos()->create({.title = u"Deleted before signing in"_s}));
    settle();
    signInAs(u"ada@example.com"_s);
    EXPECT_FALSE(prompt.isOpen());
    EXPECT_FALSE(guestWorkspaceStored());
    EXPECT_FALSE(root->syncHold());
}

TEST_F(AccountWorkspaces, SignOutAndSwitchingAccountsPutEachOwnersDataAway) {
    // An earlier run left account A's data loaded, and nobody is signed in now.
    Todo a;
    a.id = u"1700000000000001"_s;
    a.title = u"A's todo"_s;
    a.createdAt = a.updatedAt = Instant::fromUtcFields(2025, 3, 1);
    const QString ada = emulator.addUser(u"ada@example.com"_s, u"password1"_s, u"Ada"_s);
    prefs->setString(TodoLocalStore::kPreferenceKey, QString::fromUtf8(encodeTodoList({a})));
    prefs->setString(AccountLocalWorkspaceStore::kOwnerKey, ada);
    startRoot();
    EXPECT_EQ(root->workspaceOwnerId(), kGuestWorkspaceOwner);
    EXPECT_TRUE(sortedTitles().isEmpty());
    ASSERT_EQ(store->loadNow(ada).todos.size(), 1);
    EXPECT_EQ(store->loadNow(ada).todos.first().title, a.title);

    // A comes back: A's data again, and the greeting in A's mailbox.
    signInAs(u"ada@example.com"_s);
    EXPECT_EQ(sortedTitles(), QStringList{u"A's todo"_s});
    ASSERT_TRUE(waitUntil([&] { return root->mailboxController()->messageCount() == 1; }));

    // B signs in over A: A's data is put away, B starts from B's own (empty) workspace.
    const QString bo = signInAs(u"bo@example.com"_s);
    EXPECT_EQ(root->workspaceOwnerId(), bo);
    EXPECT_TRUE(sortedTitles().isEmpty());
    EXPECT_EQ(store->loadNow(ada).todos.size(), 1);
    EXPECT_EQ(prefs->getString(AccountLocalWorkspaceStore::kOwnerKey), bo);
    ASSERT_TRUE(waitUntil([&] { return root->mailboxController()->ownerId() == bo; }));
    ASSERT_TRUE(waitUntil([&] { return root->mailboxController()->messageCount() == 1; }));
    EXPECT_EQ(root->coldArchiveController()->ownerId(), bo);
}

TEST_F(AccountWorkspaces, ASwitchWaitsForTheRunningPass) {
    startRoot();
    const QString ada = signInAs(u"ada@example.com"_s);
    todos()->create({.title = u"Ada's"_s});
    settle();
    std::optional<QString> ownerWhenPassEnded;
    bool signedOut = false;
    emulator.setInterceptor([&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        // Sign-out while the pass is on the wire: the switch is seen during the pass.
        if (r.method == "GET" && r.path.contains(u"sync_records"_s) && !signedOut) {
            signedOut = true;
            settings()->signOutSync();
        }
        return std::nullopt;
    });
    QObject::connect(root.get(), &QuillmereAppState::syncPassEnded, [&] {
        if (!ownerWhenPassEnded) ownerWhenPassEnded = root->workspaceOwnerId().value_or(u"-"_s);
    });
    runTask(root->synchronizeNow());
    quiet();
    ASSERT_TRUE(signedOut);
    // The pass ended before the switch touched anything; then the account's data was put away.
    EXPECT_EQ(ownerWhenPassEnded, ada);
    EXPECT_EQ(root->workspaceOwnerId(), kGuestWorkspaceOwner);
    EXPECT_TRUE(sortedTitles().isEmpty());
    EXPECT_EQ(store->loadNow(ada).todos.size(), 1);
}
