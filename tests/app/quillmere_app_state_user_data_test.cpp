#include "app/root_fixture.h"
#include "domain/sync/sync_record.h"
#include "domain/todo/todo_sync_payload.h"
#include "support/held_todo_store_work.h"

using namespace Qt::Literals::StringLiterals;

// The root over a signed-in user's todos across sync passes and restarts.

namespace quillmere_app_state_user_data_test {
namespace {

class RootUserData : public RootFixture {
protected:
    // `count` todos made three hours ago, stored here and on the server.
    QStringList syncedTodos(int count) {
        QList<Todo> made;
        QStringList ids;
        for (int i = 0; i < count; ++i) {
            Todo todo;
            todo.id = u"peer-%1"_s.arg(i);
            todo.title = u"Todo %1"_s.arg(i);
            todo.sortOrder = i;
            todo.createdAt = clock->nowUtc().addSeconds(-3 * 3600);
            todo.updatedAt = todo.createdAt;
            made.append(todo);
            ids.append(todo.id);
        }
        todos()->restore(made);
        todos()->markDirty(ids);
        runTask(root->persistTodos());
        syncNow();
        EXPECT_TRUE(outbox(u"todo"_s).isEmpty());
        return ids;
    }
};

}  // namespace

// The new order reaches another device through sync: the moved todo, and nothing else, goes up,
// and the other device takes it over its own older copy.
TEST_F(RootUserData, AMovedTodoReachesAnotherDevice) {
    start();
    const QString user = signIn();
    OtherDevice other(emulator, user);
    const QStringList ids = syncedTodos(12);
    runTask(other.engine->synchronize(user));

    todos()->reorder(ids, 0, 11);
    runTask(root->persistTodos());
    EXPECT_EQ(outbox(u"todo"_s), QStringList{u"upsert:peer-0"_s});
    syncNow();
    EXPECT_TRUE(outbox(u"todo"_s).isEmpty());

    runTask(other.engine->synchronize(user));
    QHash<QString, Todo> seen;
    for (const SyncRecord &record : runTask(other.store->readRecords()))
        seen.insert(record.recordId, todoFromSyncPayload(record.payload, std::nullopt));
    ASSERT_EQ(seen.size(), 12);
    QList<Todo> order = seen.values();
    TodoController::sortInViewOrder(order);
    QStringList expected = ids.mid(1);
    expected.append(ids.first());
    QStringList got;
    for (const Todo &todo : order) got.append(todo.id);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(seen.value(u"peer-0"_s).updatedAt.microsSinceEpoch(),
              todos()->todoById(u"peer-0"_s)->updatedAt.microsSinceEpoch());
}

// A start whose first sync pass pulls before the stored todos are read sends none of them up again:
// the pass took every todo that arrived meanwhile for an edit made during it.
TEST_F(RootUserData, APassThatPullsBeforeTheStoredTodosAreReadSendsNothingAgain) {
    start();
    signIn();
    syncedTodos(20);
    stop();

    // The stored todos are read while the first pass's pull is answered.
    HeldTodoLoads held;
    emulator.setInterceptor([&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        if (r.method == "GET" && r.path.contains(u"sync_records"_s)) held.release();
        return std::nullopt;
    });
    start(false);
    ASSERT_TRUE(waitUntil([&] { return root->todosRestored() && passes > 0 && !root->isSyncing(); }));
    runTask(root->persistTodos());
    EXPECT_EQ(todos()->todos().size(), 20);
    EXPECT_TRUE(todos()->dirtyIds().isEmpty()) << todos()->dirtyIds().join(u", "_s).toStdString();
    EXPECT_TRUE(outbox(u"todo"_s).isEmpty()) << outbox(u"todo"_s).join(u", "_s).toStdString();
}

}  // namespace quillmere_app_state_user_data_test
