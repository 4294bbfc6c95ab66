#include "application/state/cold_archive_controller.h"
#include "application/state/models/archived_todo_list_model.h"
#include "application/state/models/todo_roles.h"
#include "core/clock.h"
#include "data/local/cold_archived_todo_store.h"
#include "support/test_support.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace {

Instant kNow() { return Instant::fromLocalFields(2025, 3, 10, 12, 0, 0); }

Todo archivedTodo(const QString &id, std::optional<Instant> archivedAt,
                  Instant updatedAt = kNow().addSeconds(-86400 * 3)) {
    Todo t;
    t.id = id;
    t.title = QStringLiteral("Archived ") + id;
    t.status = TodoStatus::archived;
    t.createdAt = kNow().addSeconds(-86400 * 30);
    t.updatedAt = updatedAt;
    t.archivedAt = archivedAt;
    t.firstCompletedAt = t.createdAt;
    return t;
}

QStringList ids(const QList<Todo> &todos) {
    QStringList out;
    for (const Todo &t : todos) out << t.id;
    return out;
}

class ColdArchiveControllerTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kNow());
    ColdArchivedTodoStore *store = nullptr;  // owned by the controller
    std::unique_ptr<ColdArchiveController> controller;
    std::unique_ptr<QSignalSpy> spy;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        auto owned = std::make_unique<ColdArchivedTodoStore>(dir.path(), clock);
        store = owned.get();
        controller = std::make_unique<ColdArchiveController>(std::move(owned));
        spy = std::make_unique<QSignalSpy>(controller.get(), &ColdArchiveController::changed);
    }

    // What the owner's file holds now, read by a fresh store.
    QStringList fileIds(const QString &owner) {
        ColdArchivedTodoStore reader(dir.path(), clock);
        return ids(runTask(reader.load(owner)));
    }
    bool fileExists(const QString &owner) { return QFile::exists(store->filePathFor(owner)); }
};

}  // namespace

TEST_F(ColdArchiveControllerTest, SwitchOwnerBindsAndLoadsOnce) {
    runTask(controller->switchOwner(QStringLiteral("  ")));
    EXPECT_EQ(controller->ownerId(), QStringLiteral("guest"));
    EXPECT_EQ(spy->count(), 2);  // loading, loaded
    EXPECT_FALSE(controller->isLoading());
    runTask(controller->switchOwner(QStringLiteral("guest")));
    EXPECT_EQ(spy->count(), 2);
}

TEST_F(ColdArchiveControllerTest, UpsertWithoutOwnerFailsSoTheCallerKeepsTheTodos) {
    EXPECT_THROW(runTask(controller->upsertAll({archivedTodo("a", kNow())})), StateError);
    runTask(controller->upsertAll({}));  // nothing to keep: no failure
    EXPECT_TRUE(controller->archivedTodos().isEmpty());
    EXPECT_EQ(spy->count(), 0);
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/cold_archive/v1")).exists() && fileExists(QStringLiteral("guest")));
}

TEST_F(ColdArchiveControllerTest, UpsertMergesByIdNewestFirstAndWritesThrough) {
    runTask(controller->switchOwner(QStringLiteral("u1")));
    spy->clear();
    // One archived a day ago; one never stamped but updated an hour ago comes first.
    runTask(controller->upsertAll({archivedTodo("dayAgo", kNow().addSeconds(-86400)),
                                   archivedTodo("hourAgo", std::nullopt, kNow().addSeconds(-3600))}));
    EXPECT_EQ(ids(controller->archivedTodos()), (QStringList{"hourAgo", "dayAgo"}));
    EXPECT_EQ(spy->count(), 1);
    Todo replacement = archivedTodo("dayAgo", kNow());
    replacement.title = QStringLiteral("changed");
    runTask(controller->upsertAll({replacement}));
    EXPECT_EQ(ids(controller->archivedTodos()), (QStringList{"dayAgo", "hourAgo"}));
    EXPECT_EQ(controller->archivedTodos()[0].title, QStringLiteral("changed"));
    EXPECT_EQ(controller->archivedIds(), (QSet<QString>{"dayAgo", "hourAgo"}));
    EXPECT_EQ(controller->property("archivedCount").toInt(), 2);
    EXPECT_EQ(fileIds(QStringLiteral("u1")), (QStringList{"dayAgo", "hourAgo"}));
    runTask(controller->upsertAll({}));
    EXPECT_EQ(spy->count(), 2);
}

TEST_F(ColdArchiveControllerTest, DeleteAndTakeForRestore) {
    runTask(controller->switchOwner(QStringLiteral("u1")));
    runTask(controller->upsertAll({archivedTodo("a", kNow()), archivedTodo("b", kNow().addSeconds(-5))}));
    spy->clear();
    runTask(controller->deleteLocal(QStringLiteral("missing")));
    EXPECT_EQ(spy->count(), 0);

    const auto taken = runTask(controller->takeForRestore(QStringLiteral("a")));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->id, QStringLiteral("a"));
    EXPECT_FALSE(runTask(controller->takeForRestore(QStringLiteral("a"))));
    runTask(controller->deleteLocal(QStringLiteral("b")));
    EXPECT_EQ(spy->count(), 2);
    EXPECT_TRUE(controller->archivedTodos().isEmpty());
    EXPECT_TRUE(fileIds(QStringLiteral("u1")).isEmpty());
}

TEST_F(ColdArchiveControllerTest, OwnersNeverShareTodos) {
    runTask(controller->switchOwner(QStringLiteral("alice")));
    runTask(controller->upsertAll({archivedTodo("a1", kNow())}));

    // The root does not wait between these: each call still lands in the right owner's file.
    auto s1 = controller->switchOwner(QStringLiteral("bob"));
    auto u1 = controller->upsertAll({archivedTodo("b1", kNow())});
    auto s2 = controller->switchOwner(QStringLiteral("alice"));
    auto u2 = controller->upsertAll({archivedTodo("a2", kNow().addSeconds(-1))});
    auto d1 = controller->deleteLocal(QStringLiteral("b1"));  // not alice's: nothing
    runTask(std::move(s1));
    runTask(std::move(u1));
    runTask(std::move(s2));
    runTask(std::move(u2));
    runTask(std::move(d1));

    EXPECT_EQ(controller->ownerId(), QStringLiteral("alice"));
    EXPECT_EQ(ids(controller->archivedTodos()), (QStringList{"a1", "a2"}));
    EXPECT_EQ(fileIds(QStringLiteral("alice")), (QStringList{"a1", "a2"}));
    EXPECT_EQ(fileIds(QStringLiteral("bob")), QStringList{"b1"});

    // While bob's archive loads, alice's todos are not shown under bob.
    bool sawAliceUnderBob = false;
    QObject::connect(controller.get(), &ColdArchiveController::changed, [&] {
        if (controller->ownerId() == QStringLiteral("bob") && controller->archivedIds().contains(QStringLiteral("a1")))
            sawAliceUnderBob = true;
    });
    runTask(controller->switchOwner(QStringLiteral("bob")));
    runTask(controller->loadTodos());
    EXPECT_FALSE(sawAliceUnderBob);
    EXPECT_EQ(ids(controller->archivedTodos()), QStringList{"b1"});
}

TEST_F(ColdArchiveControllerTest, FailedLoadLeavesNoOwnerBound) {
    runTask(controller->switchOwner(QStringLiteral("alice")));
    runTask(controller->upsertAll({archivedTodo("a1", kNow())}));
    // Carol's file holds a todo without a title: the load fails.
    QDir().mkpath(store->directoryPath());
    QFile bad(store->filePathFor(QStringLiteral("carol")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"version":1,"ownerId":"carol","updatedAt":"2025-03-10T00:00:00.000Z","todos":[{"id":"x"}]})");
    bad.close();

    runTask(controller->switchOwner(QStringLiteral("carol")));  // counting reads no todo
    EXPECT_EQ(controller->archivedCount(), 1);
    EXPECT_ANY_THROW(runTask(controller->loadTodos()));
    EXPECT_FALSE(controller->ownerId());
    EXPECT_FALSE(controller->isLoading());
    EXPECT_TRUE(controller->archivedTodos().isEmpty());
    // The caller keeps the todos: they have nowhere to go.
    EXPECT_THROW(runTask(controller->upsertAll({archivedTodo("c1", kNow())})), StateError);
    EXPECT_FALSE(fileExists(QStringLiteral("carol")));  // set aside by the store, never rewritten from alice's list
    EXPECT_EQ(fileIds(QStringLiteral("alice")), QStringList{"a1"});
}

// Binding an owner counts the archive; the todos are read when something needs them.
TEST_F(ColdArchiveControllerTest, TheArchiveIsCountedAtBindingAndReadWhenNeeded) {
    runTask(controller->switchOwner(QStringLiteral("u1")));
    runTask(controller->upsertAll({archivedTodo("a", kNow()), archivedTodo("b", kNow().addSeconds(-5))}));

    struct Case {
        const char *name;
        std::function<void()> need;
        QStringList shown;  // afterwards
    };
    const QList<Case> cases = {
        {"asked for", [&] { runTask(controller->loadTodos()); }, {"a", "b"}},
        {"an archived todo added",
         [&] { runTask(controller->upsertAll({archivedTodo("c", kNow().addSeconds(1))})); },
         {"c", "a", "b"}},
        {"one taken back", [&] { EXPECT_TRUE(runTask(controller->takeForRestore(QStringLiteral("b")))); }, {"a"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        runTask(
            store->save(QStringLiteral("u1"), {archivedTodo("a", kNow()), archivedTodo("b", kNow().addSeconds(-5))}));
        runTask(controller->switchOwner(QStringLiteral("other")));
        runTask(controller->switchOwner(QStringLiteral("u1")));
        EXPECT_FALSE(controller->todosLoaded());
        EXPECT_EQ(controller->archivedCount(), 2);
        EXPECT_TRUE(controller->archivedTodos().isEmpty());
        k.need();
        EXPECT_TRUE(controller->todosLoaded());
        EXPECT_EQ(ids(controller->archivedTodos()), k.shown);
        EXPECT_EQ(controller->archivedCount(), k.shown.size());
        EXPECT_EQ(fileIds(QStringLiteral("u1")).size(), k.shown.size());
    }
}

// The sync pass asks for ids only: they come from the file and the todos stay unloaded, unless the
// file needs the full read (which then keeps them, as loadTodos does).
TEST_F(ColdArchiveControllerTest, ArchivedIdsLeaveTheTodosUnloaded) {
    {
        ColdArchivedTodoStore writer(dir.path(), clock);
        runTask(writer.save(QStringLiteral("u1"), {archivedTodo("a", kNow()), archivedTodo("b", kNow())}));
    }
    runTask(controller->switchOwner(QStringLiteral("u1")));
    EXPECT_EQ(runTask(controller->loadArchivedIds()), (QSet<QString>{"a", "b"}));
    EXPECT_FALSE(controller->todosLoaded());
    EXPECT_EQ(controller->archivedCount(), 2);

    // Added after the ids were read: the next read sees it.
    runTask(controller->upsertAll({archivedTodo("c", kNow())}));
    EXPECT_EQ(runTask(controller->loadArchivedIds()), (QSet<QString>{"a", "b", "c"}));

    QFile file(store->filePathFor(QStringLiteral("u2")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"todos\":[" + archivedTodo("x", kNow()).toJsonBytes() + "]} trailing");
    file.close();
    runTask(controller->switchOwner(QStringLiteral("u2")));
    EXPECT_EQ(runTask(controller->loadArchivedIds()), QSet<QString>{});  // set aside by the full read
    EXPECT_TRUE(controller->todosLoaded());
}

// A list of the archive reads rows only: the todos stay in the file, and one taken back or deleted
// comes from there whole while the rest stay unloaded. A file only the full read settles is loaded.
TEST_F(ColdArchiveControllerTest, ListsReadRowsAndLeaveTheTodosUnloaded) {
    Todo rich = archivedTodo("b", kNow().addSeconds(-5));
    rich.note = QStringLiteral("Keep the receipts");
    rich.subtasks = {TodoSubtask{QStringLiteral("b1"), QStringLiteral("Scan them"), true}};
    {
        ColdArchivedTodoStore writer(dir.path(), clock);
        runTask(writer.save(QStringLiteral("u1"), {rich, archivedTodo("a", kNow()), archivedTodo("c", std::nullopt)}));
    }
    runTask(controller->switchOwner(QStringLiteral("u1")));
    ArchivedTodoListModel model;
    model.setArchive(controller.get());
    ASSERT_TRUE(waitUntil([&] { return model.rowCount() == 3; }));
    EXPECT_FALSE(controller->todosLoaded());
    EXPECT_TRUE(controller->rowsLoaded());
    QStringList shown;
    for (int r = 0; r < model.rowCount(); ++r) shown << model.index(r).data(TodoRoles::Id).toString();
    EXPECT_EQ(shown, (QStringList{"a", "b", "c"}));  // newest first; "c" by its update time
    EXPECT_EQ(model.index(1).data(TodoRoles::Title).toString(), QStringLiteral("Archived b"));
    EXPECT_EQ(model.index(2).data(TodoRoles::ArchivedAt).toDateTime(),
              archivedTodo("c", std::nullopt).updatedAt.toLocal().toQDateTime());

    // Whole: what the file holds of it, beyond the row.
    const auto whole = [](const std::optional<Todo> &t) {
        return t ? t->id + u'|' + t->note.value_or(QString()) + u'|' + t->subtasks.value(0).title : QString();
    };
    EXPECT_EQ(whole(runTask(controller->findTodo(QStringLiteral("b")))), "b|Keep the receipts|Scan them");
    EXPECT_FALSE(runTask(controller->findTodo(QStringLiteral("missing"))));
    EXPECT_EQ(whole(runTask(controller->takeForRestore(QStringLiteral("b")))), "b|Keep the receipts|Scan them");
    EXPECT_FALSE(controller->todosLoaded());
    EXPECT_EQ(controller->archivedCount(), 2);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(fileIds(QStringLiteral("u1")), (QStringList{"a", "c"}));
    EXPECT_FALSE(runTask(controller->takeForRestore(QStringLiteral("missing"))));

    // A change that needs the todos loads them; the rows follow from them.
    runTask(controller->upsertAll({archivedTodo("d", kNow().addSeconds(1))}));
    EXPECT_TRUE(controller->todosLoaded());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(0).data(TodoRoles::Id).toString(), QStringLiteral("d"));

    QFile file(store->filePathFor(QStringLiteral("u2")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"todos\":[" + archivedTodo("x", kNow()).toJsonBytes() + "]} trailing");
    file.close();
    runTask(controller->switchOwner(QStringLiteral("u2")));
    runTask(controller->loadRows());
    EXPECT_TRUE(controller->todosLoaded());  // and set aside by the full read
    EXPECT_TRUE(controller->archivedRows().isEmpty());
}
