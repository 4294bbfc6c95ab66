/*
 * Exercises how locally stored data follows a change of user: deciding which kind of switch it is,
 * storing one workspace per owner, and merging the guest's workspace into an account's. The store
 * tests run against in-memory preferences, so nothing passes from one test to another. The merge
 * tests call free functions on hand-built workspaces whose ids overlap on purpose, with different
 * names or revisions on the two sides, so that the result shows whose copy survived. Small
 * builders make those inputs and flatten the results to strings that compare easily.
 */
#include "data/local/account_local_workspace.h"
#include "data/local/account_local_workspace_store.h"
#include "data/local/preference_salvage.h"
#include "data/local/preference_store.h"
#include "data/local/todo_samples.h"
#include "support/test_support.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <gtest/gtest.h>

namespace account_local_workspace_test {

using namespace Qt::StringLiterals;
using Kind = AccountWorkspaceSwitchKind;

namespace {

Todo todoIn(const QString &id, const QString &listId, bool deleted = false) {
    Todo t = sampleTodo(id);
    t.categoryId = listId;
    t.categoryIds = {listId};
    if (deleted) t.deletedAt = Instant::fromUtcFields(2025, 2, 1);
    return t;
}

SyncOperation upsert(const QString &type, const QString &id, int revision = 1) {
    SyncOperation op;
    op.record.entityType = type;
    op.record.recordId = id;
    op.record.revision = revision;
    op.record.updatedAt = Instant::fromUtcFields(2025, 2, 1);
    op.record.payload = QJsonObject{{u"title"_s, id}};
    // The id is derived from the record, so the record's fields are filled in before this call.
    op.id = SyncOperation::idFor(op.record);
    op.createdAt = op.record.updatedAt;
    return op;
}

QJsonObject list(const QString &id, const QString &name) { return {{u"id"_s, id}, {u"name"_s, name}}; }

QStringList todoIds(const QList<Todo> &todos) {
    QStringList ids;
    for (const Todo &t : todos) ids << t.id;
    return ids;
}

QStringList operationKeys(const QList<SyncOperation> &ops) {
    QStringList keys;
    for (const SyncOperation &op : ops) keys << op.record.key() + u"@"_s + QString::number(op.record.revision);
    return keys;
}

}  // namespace

TEST(AccountWorkspaceSwitch, ClassificationTable) {
    const std::optional<QString> none;
    const QString guest = kGuestWorkspaceOwner;
    // While the flag is false the result is none, even for owner a against user b. An absent owner
    // is not the same as the guest owner: with no user the first gives bindCurrent, while the
    // second is already in place and gives none.
    const struct {
        bool known;
        std::optional<QString> owner, user;
        Kind kind;
    } cases[] = {
        {false, none, none, Kind::none},
        {false, u"a"_s, u"b"_s, Kind::none},
        {true, none, none, Kind::bindCurrent},
        {true, none, u"a"_s, Kind::bindCurrent},
        {true, u"a"_s, u"a"_s, Kind::none},
        {true, guest, none, Kind::none},
        {true, u"a"_s, none, Kind::logoutToGuest},
        {true, guest, u"a"_s, Kind::loginFromGuest},
        {true, u"a"_s, u"b"_s, Kind::switchAccount},
    };
    for (const auto &c : cases) {
        // Absent values print as "-", so a failing row can be told apart from the others in the
        // table.
        EXPECT_EQ(classifyAccountWorkspaceSwitch(c.known, c.owner, c.user), c.kind)
            << c.known << " " << c.owner.value_or(u"-"_s).toStdString() << " " << c.user.value_or(u"-"_s).toStdString();
    }
    EXPECT_EQ(accountWorkspaceSwitchKindText(Kind::loginFromGuest), u"AccountWorkspaceSwitchKind.loginFromGuest"_s);
}

TEST(AccountLocalWorkspace, RoundTripsInTheStoredKeyOrder) {
    AccountLocalWorkspace w;
    w.todos = sampleTodos(3);
    w.records = {upsert(u"todo"_s, u"1"_s).record};
    w.outbox = {upsert(u"todo"_s, u"2"_s)};
    w.cursor = Instant::fromUtcFields(2025, 3, 7, 9, 5, 3);
    w.categories = {list(u"c1"_s, u"Work"_s)};
    // The explicit null has to survive the round trip: a QJsonObject holding a null member is not
    // equal to one without that member.
    w.tobbinWorkers = {{{u"id"_s, u"w1"_s}, {u"workspacePath"_s, QJsonValue::Null}}};
    w.templates = {{{u"id"_s, u"tpl_1"_s}, {u"title"_s, u"Weekly"_s}}};
    const QByteArray bytes = w.toJsonBytes();
    QStringList keys;
    // Collects the first offset of each quoted key. A later key that is missing yields -1 and
    // fails the comparison with its predecessor below.
    for (const char *key : {"\"todos\"", "\"records\"", "\"outbox\"", "\"cursor\"", "\"categories\"",
                            "\"tobbinWorkers\"", "\"todoUserTemplates\""})
        keys << QString::number(bytes.indexOf(key));
    for (int i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1].toInt(), keys[i].toInt()) << bytes.left(200).data();
    EXPECT_EQ(AccountLocalWorkspace::fromJsonBytes(bytes), w);
    EXPECT_EQ(AccountLocalWorkspace::fromJson(w.toJson()), w);
    // Keys that are not arrays read as empty lists; no cursor reads as none.
    EXPECT_EQ(AccountLocalWorkspace::fromJsonBytes(R"({"todos":{},"records":3,"cursor":null})"),
              AccountLocalWorkspace{});
}

TEST(AccountLocalWorkspaceStore, UnreadableWorkspacesLoadEmptyAndAreKeptAside) {
    const QString key = AccountLocalWorkspaceStore::blobKey(u"u1"_s);
    EXPECT_EQ(key, u"account.workspace.v1.u1"_s);
    const QString unreadable[] = {
        u"{not json"_s,
        u"[]"_s,
        uR"({"todos":[1]})"_s,
        uR"({"cursor":5})"_s,
        uR"({"cursor":"yesterday"})"_s,
        uR"({"todos":[{"id":"1"}]})"_s,
    };
    for (const QString &text : unreadable) {
        // Fresh preferences for each text, so the count of copies kept aside belongs to this text
        // alone.
        auto prefs = PreferenceStore::inMemory();
        auto store = AccountLocalWorkspaceStore::create(prefs);
        prefs->setString(key, text);
        EXPECT_TRUE(runTask(store->load(u"u1"_s)).isEmpty()) << text.toStdString();
        const QStringList aside = keysKeptAside(*prefs, key);
        ASSERT_EQ(aside.size(), 1) << text.toStdString();
        EXPECT_EQ(prefs->getString(aside.first()), text);
        // Loading it again keeps no second copy.
        runTask(store->load(u"u1"_s));
        EXPECT_EQ(keysKeptAside(*prefs, key).size(), 1);
    }

    auto prefs = PreferenceStore::inMemory();
    auto store = AccountLocalWorkspaceStore::create(prefs);
    // An owner with nothing stored loads as an empty workspace, while an owner never saved is
    // reported as nullopt.
    EXPECT_TRUE(runTask(store->load(u"nobody"_s)).isEmpty());
    EXPECT_EQ(runTask(store->readOwner()), std::nullopt);
    AccountLocalWorkspace w;
    w.todos = sampleTodos(2);
    runTask(store->save(u"u1"_s, w));
    // The guest gets the same contents as u1, so what clear() removes depends on the owner and not
    // on the data.
    runTask(store->save(kGuestWorkspaceOwner, w));
    runTask(store->saveOwner(u"u1"_s));
    EXPECT_EQ(runTask(store->load(u"u1"_s)), w);
    EXPECT_EQ(runTask(store->readOwner()), u"u1"_s);
    // clear() removes the guest's workspace and nothing else.
    runTask(store->clear());
    EXPECT_FALSE(store->contains(kGuestWorkspaceOwner));
    EXPECT_TRUE(store->contains(u"u1"_s));
    EXPECT_EQ(prefs->getString(AccountLocalWorkspaceStore::kOwnerKey), u"u1"_s);
}

TEST(GuestMerge, AddsEverythingOfTheGuestsOwnByIdAndOperationsByKey) {
    AccountLocalWorkspace account;
    // The id "shared" exists on both sides, in a different list on each. The same overlap is set
    // up below for the list "both", the worker "w_both" and the template "tpl_both".
    account.todos = {todoIn(u"shared"_s, u"a_list"_s), todoIn(u"a1"_s, u"a_list"_s)};
    account.categories = {list(u"a_list"_s, u"Account"_s), list(u"both"_s, u"Account's copy"_s)};
    account.outbox = {upsert(u"todo"_s, u"a1"_s), upsert(u"todo_categories"_s, u"default"_s)};
    account.records = {upsert(u"todo"_s, u"a1"_s).record};
    account.cursor = Instant::fromUtcFields(2025, 3, 1);
    account.tobbinWorkers = {{{u"id"_s, u"w_both"_s}, {u"name"_s, u"Account's box"_s}}};
    account.templates = {{{u"id"_s, u"tpl_both"_s}, {u"title"_s, u"Account's"_s}}};

    AccountLocalWorkspace guest;
    guest.todos = {todoIn(u"g1"_s, u"g_list"_s), todoIn(u"shared"_s, u"g_list"_s), todoIn(u"g2"_s, u"both"_s),
                   todoIn(u"gone"_s, u"g_list"_s, true)};
    guest.categories = {list(u"unused"_s, u"Unused"_s), list(u"g_list"_s, u"Guest"_s), list(u"both"_s, u"Guest's"_s)};
    // Two of these three keys are already pending in the account. The guest's revisions 7 and 3
    // are higher than the account's 1, which shows that the key decides and not the newer
    // revision.
    guest.outbox = {upsert(u"todo"_s, u"a1"_s, 7), upsert(u"todo"_s, u"g1"_s),
                    upsert(u"todo_categories"_s, u"default"_s, 3)};
    guest.records = {upsert(u"todo"_s, u"g9"_s).record};
    guest.cursor = Instant::fromUtcFields(2025, 1, 1);
    guest.tobbinWorkers = {{{u"id"_s, u"w_both"_s}, {u"name"_s, u"Guest's copy"_s}},
                           {{u"id"_s, u"w_guest"_s}, {u"name"_s, u"Guest box"_s}}};
    guest.templates = {{{u"id"_s, u"tpl_guest"_s}, {u"title"_s, u"Guest's"_s}},
                       {{u"id"_s, u"tpl_both"_s}, {u"title"_s, u"Guest's copy"_s}}};

    const AccountWorkspaceMerge merge = mergeGuestIntoAccount(account, guest);
    EXPECT_EQ(todoIds(merge.workspace.todos), (QStringList{u"shared"_s, u"a1"_s, u"g1"_s, u"g2"_s, u"gone"_s}));
    EXPECT_EQ(merge.addedTodoIds, (QStringList{u"g1"_s, u"g2"_s, u"gone"_s}));
    // The prompt counts the live ones only.
    EXPECT_EQ(merge.liveAddedTodoCount, 2);
    // Every list of the guest's, an empty one too; the account's copy of an id wins.
    EXPECT_EQ(merge.workspace.categories,
              (QList<QJsonObject>{list(u"a_list"_s, u"Account"_s), list(u"both"_s, u"Account's copy"_s),
                                  list(u"unused"_s, u"Unused"_s), list(u"g_list"_s, u"Guest"_s)}));
    // The guest's last worker is the one the account lacks. For the templates below the order is
    // reversed, so there it is the guest's first.
    EXPECT_EQ(merge.workspace.tobbinWorkers,
              (QList<QJsonObject>{account.tobbinWorkers.first(), guest.tobbinWorkers.last()}));
    EXPECT_EQ(merge.addedWorkers, QList<QJsonObject>{guest.tobbinWorkers.last()});
    EXPECT_EQ(merge.workspace.templates, (QList<QJsonObject>{account.templates.first(), guest.templates.first()}));
    // An operation for a record the account already has pending is dropped.
    EXPECT_EQ(operationKeys(merge.workspace.outbox),
              (QStringList{u"todo:a1@1"_s, u"todo_categories:default@1"_s, u"todo:g1@1"_s}));
    // The guest's record g9 and its January cursor leave no trace: both fields stay as the account
    // had them.
    EXPECT_EQ(merge.workspace.records, account.records);
    EXPECT_EQ(merge.workspace.cursor, account.cursor);
}

TEST(GuestMerge, PromptIsNeededForAnythingOfTheGuestsOwn) {
    AccountLocalWorkspace account;
    account.todos = {todoIn(u"shared"_s, u"l"_s)};
    account.categories = {list(u"l"_s, u"Account's"_s)};
    account.tobbinWorkers = {{{u"id"_s, u"w"_s}}};
    account.templates = {{{u"id"_s, u"t"_s}}};
    const auto guestWith = [](QList<Todo> todos, QList<SyncOperation> outbox) {
        AccountLocalWorkspace g;
        g.todos = std::move(todos);
        g.outbox = std::move(outbox);
        return g;
    };
    // The member pointer picks which of the three object lists receives the entry, which works
    // because lists, workers and templates share the type QList<QJsonObject>.
    const auto withObjects = [](QList<QJsonObject> AccountLocalWorkspace::*kind, const QJsonObject &o) {
        AccountLocalWorkspace g;
        (g.*kind).append(o);
        return g;
    };
    const struct {
        const char *what;
        AccountLocalWorkspace guest;
        bool prompt;
    } cases[] = {
        {"empty guest", {}, false},
        {"only todos the account has", guestWith({todoIn(u"shared"_s, u"l"_s)}, {}), false},
        {"only a deleted own todo", guestWith({todoIn(u"x"_s, u"l"_s, true)}, {}), false},
        {"one live own todo", guestWith({todoIn(u"x"_s, u"l"_s)}, {}), true},
        {"pending changes only", guestWith({}, {upsert(u"todo"_s, u"shared"_s)}), true},
        {"an empty list", withObjects(&AccountLocalWorkspace::categories, list(u"g"_s, u"Guest's"_s)), true},
        {"a worker", withObjects(&AccountLocalWorkspace::tobbinWorkers, {{u"id"_s, u"gw"_s}}), true},
        {"a template", withObjects(&AccountLocalWorkspace::templates, {{u"id"_s, u"gt"_s}}), true},
        {"only a list the account has", withObjects(&AccountLocalWorkspace::categories, list(u"l"_s, u"Guest's"_s)),
         false},
        {"only a worker the account has", withObjects(&AccountLocalWorkspace::tobbinWorkers, {{u"id"_s, u"w"_s}}),
         false},
        {"only a template the account has", withObjects(&AccountLocalWorkspace::templates, {{u"id"_s, u"t"_s}}), false},
    };
    for (const auto &c : cases) EXPECT_EQ(needsGuestMergePrompt(account, c.guest), c.prompt) << c.what;
}

// The local list is the first argument but comes second in the result. "both" takes its place and
// its contents from the remote side; the differing second arguments to sampleTodo make the two
// copies distinguishable.
TEST(GuestMerge, UnionKeepsRemoteOrderThenLocalOnly) {
    const QList<Todo> remote = {sampleTodo(u"r1"_s), sampleTodo(u"both"_s, 1)};
    const QList<Todo> local = {sampleTodo(u"both"_s, 2), sampleTodo(u"l1"_s), sampleTodo(u"l2"_s)};
    const QList<Todo> merged = unionRemoteAndLocalOnly(local, remote);
    EXPECT_EQ(todoIds(merged), (QStringList{u"r1"_s, u"both"_s, u"l1"_s, u"l2"_s}));
    EXPECT_EQ(merged[1], remote[1]);
    EXPECT_TRUE(unionRemoteAndLocalOnly({}, {}).isEmpty());
}

}  // namespace account_local_workspace_test
