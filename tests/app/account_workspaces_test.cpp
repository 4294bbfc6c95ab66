#include "app/account_workspace_switching.h"
#include "app/guest_merge_prompt.h"
#include "app/root_fixture.h"

#include "application/state/cold_archive_controller.h"
#include "application/state/mailbox_controller.h"
#include "data/local/account_local_workspace_store.h"
#include "application/state/todo_user_template_controller.h"
#include "data/local/todo_local_store.h"
#include "features/todos/library/todo_library_page_model.h"

#include <QtCore/QJsonDocument>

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
        switcher = std::make_shared<AccountWorkspaceSwitching>(*root, store, prompt.get());
        root->setAccountWorkspaceSwitcher(switcher);
        QObject::connect(root.get(), &QuillmereAppState::syncPassEnded, [this] { ++passes; });
        QObject::connect(switcher.get(), &AccountWorkspaceSwitching::reconcileEnded, [this] { ++reconciles; });
        ASSERT_TRUE(waitUntil([&] { return root->backendsReadyOnce() && account()->authResolved(); }));
        quiet();
    }
    // Until no reconcile, pass or question is under way (or a question waits).
    void quiet() {
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return prompt->isOpen() || (!switcher->isReconciling() && !root->isSyncing() && !root->syncHold());
        }));
        settle();
    }
    QString signInAs(const QString &email) {
        if (!emulator.userByEmail(email)) emulator.addUser(email, u"password1"_s, email.section(u'@', 0, 0));
        runTask(account()->signInWithPassword(email, u"password1"_s));
        quiet();
        return *account()->syncUserId();
    }
    void signOut() {
        runTask(account()->signOutSync());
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
        EXPECT_TRUE(lists()->saveCategory(u"list_alt"_s, u"Guest list"_s, u""_s));
        const QString listId = lists()->categories().last().id;
        todos()->create({.title = u"Guest one"_s, .categoryId = listId});
        todos()->create({.title = u"Guest two"_s, .categoryId = listId});
        todos()->deleteTodo(*todos()->create({.title = u"Guest gone"_s, .categoryId = listId}));
        settle();
        return listId;
    }
    bool guestWorkspaceStored() const { return store->contains(kGuestWorkspaceOwner); }
    // The app quits and starts again over the same preference file and credential store; the new
    // window's dialog is there to ask. A question left open goes unanswered.
    void restart() {
        stop();
        switcher.reset();
        store.reset();
        prefs->flushBlocking();
        prefs = PreferenceStore::openSqlite(prefsPath());
        PocketBaseClient::resetShared();
        unansweredPrompts.push_back(std::move(prompt));
        prompt = std::make_unique<GuestMergePrompt>(nullptr);
        prompt->setPresenterReady(true);
        startRoot();
    }
    QString prefsPath() const { return dir.filePath(u"preferences.sqlite"_s); }
    // Whether a row of that type on the server mentions `text` in its payload.
    bool serverHas(const QString &type, const QString &text) {
        for (const QJsonObject &row : emulator.rows(u"sync_records"_s)) {
            if (row.value(u"entity_type"_s).toString() != type) continue;
            const QJsonValue payload = row.value(u"payload"_s);
            const QByteArray json =
                payload.isObject() ? QJsonDocument(payload.toObject()).toJson() : payload.toString().toUtf8();
            if (QString::fromUtf8(json).contains(text)) return true;
        }
        return false;
    }

    std::unique_ptr<GuestMergePrompt> prompt = std::make_unique<GuestMergePrompt>(nullptr);
    std::vector<std::unique_ptr<GuestMergePrompt>> unansweredPrompts;
    std::shared_ptr<AccountLocalWorkspaceStore> store;
    std::shared_ptr<AccountWorkspaceSwitching> switcher;
    int reconciles = 0;
};

}  // namespace

TEST_F(AccountWorkspaces, FirstStartBindsTheGuestWithoutSyncOrMail) {
    // A store an earlier version left: a todo list and no owner.
    Todo stored;
    stored.id = u"1700000000000001"_s;
    stored.title = u"Stored exactly once"_s;
    stored.createdAt = stored.updatedAt = Instant::fromUtcFields(2025, 3, 1, 8);
    prefs->setString(TodoLocalStore::kPreferenceKey, QString::fromUtf8(encodeTodoList({stored})));
    startRoot();
    EXPECT_EQ(root->workspaceOwnerId(), kGuestWorkspaceOwner);
    EXPECT_EQ(prefs->getString(AccountLocalWorkspaceStore::kOwnerKey), kGuestWorkspaceOwner);
    ASSERT_EQ(todos()->todos().size(), 1);
    // The loaded data is the guest's own: the store holds one copy of the list, no second one.
    EXPECT_FALSE(guestWorkspaceStored());
    QStringList holding;
    for (const QString &key : prefs->keys())
        if (prefs->getString(key).value_or(QString()).contains(stored.title)) holding << key;
    EXPECT_EQ(holding, QStringList{TodoLocalStore::kPreferenceKey});
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(root->mailboxController()->messageCount(), 0);
    // A setting the workspace does not depend on starts no reconcile.
    const int before = reconciles;
    settings()->setAmbientSound(!settings()->ambientSound());
    quiet();
    EXPECT_EQ(reconciles, before);
    EXPECT_EQ(root->workspaceOwnerId(), kGuestWorkspaceOwner);
}

TEST_F(AccountWorkspaces, GuestSignInMergesOnYes) {
    startRoot();
    prompt->setPresenterReady(true);
    const QString guestList = makeGuestData();
    settings()->setLanguage(AppLanguage::english);
    emulator.addUser(u"ada@example.com"_s, u"password1"_s, u"Ada"_s);
    runTask(account()->signInWithPassword(u"ada@example.com"_s, u"password1"_s));
    ASSERT_TRUE(waitUntil([&] { return prompt->isOpen(); }));
    // Deleted guest todos are not counted; sync waits for the answer.
    EXPECT_TRUE(prompt->text().startsWith(u"2 todos were created on this device"_s)) << prompt->text().toStdString();
    EXPECT_EQ(prompt->title(), u"Merge Unsigned-in Data"_s);
    EXPECT_TRUE(root->syncHold());
    const int passesBefore = passes;
    runTask(root->synchronizeNow());
    EXPECT_EQ(passes, passesBefore);

    prompt->chooseMerge();
    quiet();
    timers->advance(3s);
    quiet();
    EXPECT_EQ(sortedTitles(), (QStringList{u"Guest one"_s, u"Guest two"_s}));
    EXPECT_TRUE(TodoCategoryListX::ids(lists()->categories()).contains(guestList));
    EXPECT_EQ(serverTodoIds().size(), 2);
    bool listsDocument = false;
    for (const QJsonObject &row : emulator.rows(u"sync_records"_s))
        listsDocument |= row.value(u"entity_type"_s).toString() == u"todo_categories"_s;
    EXPECT_TRUE(listsDocument);
    EXPECT_FALSE(guestWorkspaceStored());
    EXPECT_EQ(root->workspaceOwnerId(), account()->syncUserId());
    EXPECT_FALSE(root->syncHold());
    // The account's workspace was saved with the merged todos, and the sign-in mail arrived.
    EXPECT_EQ(store->loadNow(*account()->syncUserId()).todos.size(), 3);
    EXPECT_EQ(root->mailboxController()->messageCount(), 1);
}

TEST_F(AccountWorkspaces, GuestSignInDiscardLeavesTheAccountAsItWas) {
    startRoot();
    prompt->setPresenterReady(true);
    makeGuestData();
    const QString ada = emulator.addUser(u"ada@example.com"_s, u"password1"_s, u"Ada"_s);
    OtherDevice other(emulator, ada);
    Todo remote;
    remote.id = u"1700000000000000"_s;
    remote.title = u"From the account"_s;
    remote.createdAt = remote.updatedAt = Instant::fromUtcFields(2025, 3, 1);
    other.put(u"todo"_s, remote.toSyncPayload(), remote.id);

    runTask(account()->signInWithPassword(u"ada@example.com"_s, u"password1"_s));
    ASSERT_TRUE(waitUntil([&] { return prompt->isOpen(); }));
    // Discard asks once more before it throws anything away.
    prompt->chooseDiscard();
    EXPECT_TRUE(prompt->isOpen());
    EXPECT_TRUE(prompt->confirmingDiscard());
    EXPECT_EQ(prompt->title(), u"Discard Unsigned-in Data?"_s);
    prompt->chooseDiscard();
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
    EXPECT_FALSE(prompt->isOpen());
    EXPECT_TRUE(sortedTitles().isEmpty());
    EXPECT_TRUE(guestWorkspaceStored());
    EXPECT_EQ(prefs->getString(AccountWorkspaceSwitching::kPendingMergeKey), ada);
    EXPECT_TRUE(serverTodoIds().isEmpty());

    // A window comes: the question is asked then.
    prompt->setPresenterReady(true);
    ASSERT_TRUE(waitUntil([&] { return prompt->isOpen(); }));
    prompt->chooseMerge();
    quiet();
    EXPECT_EQ(sortedTitles(), (QStringList{u"Guest one"_s, u"Guest two"_s}));
    EXPECT_FALSE(guestWorkspaceStored());
    EXPECT_FALSE(prefs->containsKey(AccountWorkspaceSwitching::kPendingMergeKey));
}

TEST_F(AccountWorkspaces, GuestWithNothingOfItsOwnIsClearedWithoutAQuestion) {
    startRoot();
    prompt->setPresenterReady(true);
    todos()->deleteTodo(*todos()->create({.title = u"Deleted before signing in"_s}));
    settle();
    signInAs(u"ada@example.com"_s);
    EXPECT_FALSE(prompt->isOpen());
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
            account()->signOutSync();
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

// ---- every kind of guest data against every answer ----------------------------------------------------------------

namespace {

struct GuestState {
    const char *name;
    bool todo, worker, list, templ;
};
enum class Choice { merge, discard, escape, quit };
using GuestCase = std::tuple<GuestState, Choice>;

const GuestState kGuestStates[] = {
    {"TodosOnly", true, false, false, false},
    {"WorkerOnly", false, true, false, false},
    {"EmptyListOnly", false, false, true, false},
    {"TemplatesOnly", false, false, false, true},
    {"All", true, true, true, true},
};

// On a preference file, so a restart reads what the last run wrote.
class GuestMergeChoices : public AccountWorkspaces, public ::testing::WithParamInterface<GuestCase> {
protected:
    void SetUp() override {
        AccountWorkspaces::SetUp();
        prefs = PreferenceStore::openSqlite(prefsPath());
    }
    void TearDown() override {
        AccountWorkspaces::TearDown();
        // The root hands its store to the library page's default; a file store must not outlive
        // the test into the program's exit.
        TodoLibraryPageModel::setDefaultPreferences(nullptr);
    }
    void makeGuestState(const GuestState &state) {
        if (state.todo) todos()->create({.title = u"Guest todo"_s});
        if (state.worker) {
            ASSERT_TRUE(workers()->upsertTobbinWorker({.name = u"Guest worker"_s, .workspacePath = dir.path()}));
        }
        if (state.list) {
            ASSERT_TRUE(lists()->saveCategory(u"list_alt"_s, u"Guest list"_s, u""_s));
        }
        if (state.templ) {
            Todo t;
            t.id = u"1700000000000042"_s;
            t.title = u"Guest template"_s;
            ASSERT_EQ(runTask(root->templateController()->addFromTodos({t})), 1);
        }
        settle();
    }
    // What of the guest's the loaded workspace holds, one flag per kind.
    GuestState loaded() const {
        GuestState found{"loaded", false, false, false, false};
        for (const Todo &t : todos()->todos()) found.todo |= !t.isDeleted() && t.title == u"Guest todo"_s;
        for (const TobbinWorker &w : workers()->tobbinWorkers())
            found.worker |= w.name == u"Guest worker"_s && w.workspacePath == dir.path();
        for (const TodoCategory &c : lists()->categories()) found.list |= c.name == u"Guest list"_s;
        for (const TodoUserTemplate &t : root->templateController()->templates())
            found.templ |= t.title == u"Guest template"_s;
        return found;
    }
    GuestState onServer() {
        return {"server", serverHas(u"todo"_s, u"Guest todo"_s), serverHas(u"tobbin_workers"_s, u"Guest worker"_s),
                serverHas(u"todo_categories"_s, u"Guest list"_s),
                serverHas(u"todo_user_templates"_s, u"Guest template"_s)};
    }
    static void expectSame(const GuestState &want, const GuestState &got, const char *where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(got.todo, want.todo);
        EXPECT_EQ(got.worker, want.worker);
        EXPECT_EQ(got.list, want.list);
        EXPECT_EQ(got.templ, want.templ);
    }
};

}  // namespace

TEST_P(GuestMergeChoices, NothingOfTheGuestsIsLostUnlessDiscardIsConfirmed) {
    const auto [state, choice] = GetParam();
    startRoot();
    prompt->setPresenterReady(true);
    makeGuestState(state);
    emulator.addUser(u"ada@example.com"_s, u"password1"_s, u"Ada"_s);
    runTask(account()->signInWithPassword(u"ada@example.com"_s, u"password1"_s));
    // Whatever the guest has of its own is worth a question.
    ASSERT_TRUE(waitUntil([&] { return prompt->isOpen(); }));
    switch (choice) {
    case Choice::merge: prompt->chooseMerge(); break;
    case Choice::discard:
        prompt->chooseDiscard();
        prompt->chooseDiscard();
        break;
    case Choice::escape:
        prompt->decideLater();
        quiet();
        // Put off: not asked again in this run, and nothing merged yet.
        EXPECT_FALSE(prompt->isOpen());
        expectSame({"none", false, false, false, false}, loaded(), "after Esc");
        break;
    case Choice::quit: break;
    }
    if (choice != Choice::quit) quiet();

    restart();
    const GuestState none{"none", false, false, false, false};
    if (choice == Choice::escape || choice == Choice::quit) {
        // The question the last run left undecided comes back, over the stored list.
        ASSERT_TRUE(waitUntil([&] { return prompt->isOpen(); }));
        EXPECT_TRUE(root->todosRestored());
        prompt->chooseMerge();
        quiet();
    }
    EXPECT_FALSE(prompt->isOpen());
    EXPECT_FALSE(guestWorkspaceStored());
    EXPECT_FALSE(prefs->containsKey(AccountWorkspaceSwitching::kPendingMergeKey));
    const GuestState want = choice == Choice::discard ? none : state;
    expectSame(want, loaded(), "in the account after the restart");
    timers->advance(3s);
    quiet();
    expectSame(want, onServer(), "on the server");
}

static std::string guestCaseName(const ::testing::TestParamInfo<GuestCase> &info) {
    static const char *const choices[] = {"Merge", "Discard", "Escape", "QuitAndRestart"};
    return std::string(std::get<0>(info.param).name) + choices[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Guest, GuestMergeChoices,
                         ::testing::Combine(::testing::ValuesIn(kGuestStates),
                                            ::testing::Values(Choice::merge, Choice::discard, Choice::escape,
                                                              Choice::quit)),
                         guestCaseName);

TEST_F(AccountWorkspaces, TemplatesStayWithTheWorkspaceTheyWereMadeIn) {
    startRoot();
    prompt->setPresenterReady(true);
    const QString ada = signInAs(u"ada@example.com"_s);
    Todo t;
    t.id = u"1700000000000043"_s;
    t.title = u"Ada's template"_s;
    runTask(root->templateController()->addFromTodos({t}));
    timers->advance(3s);
    quiet();

    // The next account neither sees it nor has it seeded into its empty server.
    const QString bo = signInAs(u"bo@example.com"_s);
    EXPECT_EQ(root->templateController()->count(), 0);
    timers->advance(3s);
    quiet();
    for (const QJsonObject &row : emulator.rows(u"sync_records"_s)) {
        if (row.value(u"owner"_s).toString() == bo) {
            EXPECT_NE(row.value(u"entity_type"_s).toString(), u"todo_user_templates"_s);
        }
    }
    // Nor does the guest.
    signOut();
    EXPECT_EQ(root->templateController()->count(), 0);

    // Back in the account it was made in.
    signInAs(u"ada@example.com"_s);
    EXPECT_FALSE(prompt->isOpen());
    ASSERT_EQ(root->templateController()->count(), 1);
    EXPECT_EQ(root->templateController()->templates().first().title, u"Ada's template"_s);
    EXPECT_EQ(*account()->syncUserId(), ada);
}
