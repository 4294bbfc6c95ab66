/*
 * Runs PocketBaseSyncGateway against an in-process PocketBase emulator and checks what it writes,
 * what it reads back and how many requests that takes. The fixture signs one user in; tests push
 * records through the gateway or seed rows directly as another device, then compare the emulator's
 * rows. Interceptors see a request before the emulator handles it, so a test can record it, change
 * the rows under it or answer it itself by returning a response instead of nullopt. Two tests put
 * a SyncEngine and an in-memory store on top, to follow data from outbox to HTTP body and from
 * paged pulls back to the store.
 */
#include "core/clock.h"
#include "core/json/json_reader.h"
#include "data/local/preference_store.h"
#include "data/local/shared_preferences_sync_store.h"
#include "data/sync/pocketbase_sync_gateway.h"
#include "data/sync/sync_engine.h"
#include "domain/todo/todo_categories_document.h"
#include "domain/todo/todo_sync_payload.h"
#include "support/pocketbase_emulator.h"
#include "support/test_support.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QSet>
#include <gtest/gtest.h>

namespace pocketbase_sync_gateway_test {

namespace {
// The 42000 microseconds show up as .042 in the row's date text, so a lost or rounded fraction
// would fail the comparisons below.
const Instant t0 = Instant::fromUtcFields(2025, 3, 7, 9, 5, 3, 42000);
const QString kRows = QStringLiteral("sync_records");

class GatewayTest : public ::testing::Test {
protected:
    // The order matters: the client needs the URL of a started emulator, and the token needs the
    // user's id. The token is saved because push and pull both refuse to run without a signed-in
    // user.
    void SetUp() override {
        emulator.start();
        userId = emulator.addUser(QStringLiteral("ada@example.com"), QStringLiteral("password1"));
        client = std::make_shared<PocketBaseClient>(emulator.url());
        client->authStore().save(emulator.tokenFor(userId), std::nullopt);
        gateway = std::make_shared<PocketBaseSyncGateway>(client);
    }

    // The payload's "rev" repeats the revision the device asked for. The gateway may write a
    // higher one to the row's own revision field, and comparing the two shows which version won
    // and how it was renumbered.
    static SyncRecord rec(const QString &id, std::int64_t revision, Instant updated,
                          std::optional<Instant> deleted = {}) {
        return SyncRecord{
            QStringLiteral("todo"),
            id,
            revision,
            updated,
            deleted,
            QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("rev"), static_cast<qint64>(revision)}}};
    }
    // Wraps the record in a single operation whose type follows from its tombstone state, and
    // waits for the push to finish, so the rows can be inspected straight afterwards.
    void push(const SyncRecord &r) {
        const SyncOperation op{SyncOperation::idFor(r),
                               r.isDeleted() ? SyncOperationType::remove : SyncOperationType::upsert, r, t0};
        runTask(gateway->push(QList<SyncOperation>{op}, userId));
    }
    // A row as another device of the same user would have written it.
    QJsonObject seed(const QString &id, std::int64_t revision, Instant updated, std::optional<Instant> deleted = {}) {
        QJsonObject fields{
            {QStringLiteral("owner"), userId},
            {QStringLiteral("entity_type"), QStringLiteral("todo")},
            {QStringLiteral("record_id"), id},
            {QStringLiteral("revision"), static_cast<qint64>(revision)},
            {QStringLiteral("updated_at"), PocketBaseEmulator::dateText(updated)},
            {QStringLiteral("payload"), QJsonObject{{QStringLiteral("from"), QStringLiteral("other device")}}}};
        // A live row leaves the field out altogether; only a tombstone carries a date here.
        if (deleted) fields.insert(QStringLiteral("deleted_at"), PocketBaseEmulator::dateText(*deleted));
        return emulator.insertRow(kRows, fields);
    }
    // Expects exactly one row, which also catches a push that inserted a second row instead of
    // updating the first. With no rows the expectation fails and value(0) yields an empty object,
    // so the test goes on without reading out of range.
    QJsonObject onlyRow() {
        const auto rows = emulator.rows(kRows);
        EXPECT_EQ(rows.size(), 1);
        return rows.value(0);
    }

    PocketBaseEmulator emulator;
    QString userId;
    // Only the tests that build a store and an engine use this clock; the gateway itself is not
    // given one.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(t0);
    std::shared_ptr<PocketBaseClient> client;
    std::shared_ptr<PocketBaseSyncGateway> gateway;
};
}  // namespace

TEST_F(GatewayTest, TheReplaceRuleAndTheRevisionToWrite) {
    push(rec(QStringLiteral("a"), 0, t0));
    QJsonObject row = onlyRow();
    EXPECT_EQ(row.value(QStringLiteral("owner")).toString(), userId);
    EXPECT_EQ(row.value(QStringLiteral("revision")).toInt(), 1);  // at least 1
    EXPECT_EQ(row.value(QStringLiteral("updated_at")).toString(), QStringLiteral("2025-03-07 09:05:03.042Z"));
    EXPECT_EQ(row.value(QStringLiteral("deleted_at")).toString(), QString());
    EXPECT_EQ(row.value(QStringLiteral("operation_id")).toString(), QStringLiteral("todo:a:0"));

    // Same time and revision: nothing is written, and the push succeeds. The microseconds the row
    // cannot hold do not make the same version look newer.
    const int writes = emulator.requestCount();
    // 42000 plus 900 microseconds is 42.9 ms, which is still .042 once cut to the row's
    // milliseconds. The revision also equals the row's 1, so the two count as the same version.
    push(rec(QStringLiteral("a"), 1, t0.addMicros(900)));
    EXPECT_EQ(emulator.requestCount(), writes + 1);  // only the lookup
    // Same time, higher revision: written.
    push(rec(QStringLiteral("a"), 2, t0));
    EXPECT_EQ(onlyRow().value(QStringLiteral("revision")).toInt(), 2);
    // An older version is not written.
    push(rec(QStringLiteral("a"), 9, t0.addSeconds(-1)));
    EXPECT_EQ(onlyRow().value(QStringLiteral("revision")).toInt(), 2);

    // A later version with a lower revision than the row's gets the row's revision plus 1.
    emulator.clearRows(kRows);
    seed(QStringLiteral("b"), 5, t0);
    // The pushed 3 is below the row's 5, so 5 + 1 = 6 is written. The payload still says 3,
    // because renumbering touches only the row's revision field.
    push(rec(QStringLiteral("b"), 3, t0.addSeconds(1)));
    row = onlyRow();
    EXPECT_EQ(row.value(QStringLiteral("revision")).toInt(), 6);
    EXPECT_EQ(row.value(QStringLiteral("payload")).toObject().value(QStringLiteral("rev")).toInt(), 3);

    // A later tombstone replaces a live row; a live version never overwrites a tombstone.
    push(rec(QStringLiteral("b"), 7, t0.addSeconds(2), t0.addSeconds(2)));
    row = onlyRow();
    EXPECT_EQ(row.value(QStringLiteral("deleted_at")).toString(), QStringLiteral("2025-03-07 09:05:05.042Z"));
    // Newer by 58 seconds and higher by one revision, yet refused: the tombstone check comes ahead
    // of time and revision. The row therefore stays at 7.
    push(rec(QStringLiteral("b"), 8, t0.addSeconds(60)));
    EXPECT_EQ(onlyRow().value(QStringLiteral("revision")).toInt(), 7);

    // An older tombstone still replaces a live row: deletion wins, as on the devices.
    emulator.clearRows(kRows);
    seed(QStringLiteral("d"), 3, t0.addSeconds(60));
    // The tombstone is a minute older than the row and has revision 1 against 3. It wins all the
    // same and is written as 3 + 1 = 4.
    push(rec(QStringLiteral("d"), 1, t0, t0));
    row = onlyRow();
    EXPECT_EQ(row.value(QStringLiteral("deleted_at")).toString(), QStringLiteral("2025-03-07 09:05:03.042Z"));
    EXPECT_EQ(row.value(QStringLiteral("revision")).toInt(), 4);

    // An empty payload is sent as {"id": record id}.
    SyncRecord bare = rec(QStringLiteral("c"), 1, t0);
    bare.payload = {};
    push(bare);
    // The row for "d" is still there, so this takes the last row instead of calling onlyRow().
    EXPECT_EQ(emulator.rows(kRows).last().value(QStringLiteral("payload")).toObject(),
              (QJsonObject{{QStringLiteral("id"), QStringLiteral("c")}}));
}

// What leaves the device keeps the order in which its forms write their keys: from the todo and the
// lists document through the stored outbox into the HTTP body.
TEST_F(GatewayTest, BodiesReachTheServerInTheKeyOrderOfTheirForms) {
    // Holds the raw request bytes. QJsonObject sorts its keys, so parsing with it would hide the
    // order under test; the bodies are read below with JsonDocument, whose objects are walked in
    // order.
    QList<QByteArray> bodies;
    emulator.setInterceptor([&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        // Only writes are recorded; lookups and pulls pass by. Returning nullopt lets the emulator
        // handle the request as usual, so the second round finds the rows that the first one
        // created.
        if (r.method == "POST" || r.method == "PATCH") bodies.append(r.body);
        return std::nullopt;
    });
    auto keysOf = [](const JsonObject &o) {
        QStringList keys;
        o.forEach([&](const QString &key, const JsonValue &) { keys.append(key); });
        return keys;
    };
    const QStringList todoKeys{"id",
                               "title",
                               "estimatedPomodoros",
                               "status",
                               "categoryId",
                               "categoryIds",
                               "priority",
                               "isTobbinTask",
                               "sortOrder",
                               "createdAt",
                               "updatedAt",
                               "backgroundColorId",
                               "plannedDate",
                               "reminderAt",
                               "tobbinQueueOrder",
                               "tobbinPaused",
                               "tobbinResumeAvailable",
                               "subtasks",
                               "groupId"};
    Todo todo;
    todo.id = QStringLiteral("1712");
    todo.title = QStringLiteral("Write the report");
    todo.categoryId = QStringLiteral("todo_cat_work");
    todo.createdAt = t0;
    todo.updatedAt = t0;
    todo.subtasks = {TodoSubtask{QStringLiteral("s1"), QStringLiteral("Outline"), false}};
    TodoCategory list;
    list.id = QStringLiteral("cat_home");
    list.name = QStringLiteral("Home");
    TodoCategoriesDocument lists;
    lists.categories = {list};
    lists.updatedAt = t0;

    auto store = SharedPreferencesSyncStore::create(PreferenceStore::inMemory(), clock);
    SyncEngine engine(store, gateway, clock);
    for (const std::optional<QString> &group :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("g1"))}) {
        SCOPED_TRACE(group.value_or(QStringLiteral("no group")).toStdString());
        bodies.clear();
        todo.groupId = group;
        todo.updatedAt = todo.updatedAt.addSeconds(1);
        runTask(engine.queueUpsert(QStringLiteral("todo"), todoSyncPayload(todo), todo.id));
        runTask(engine.queueUpsert(QStringLiteral("todo_categories"), OrderedJsonObject::of(lists),
                                   QStringLiteral("default")));
        runTask(engine.synchronize(userId));
        ASSERT_EQ(bodies.size(), 2);

        const auto todoBody = JsonDocument::parse(bodies[0]);
        const JsonObject row = todoBody->root().toObject();
        // The owner is sent only when the row is created; the update in the second round goes out
        // without it.
        QStringList rowKeys{"entity_type", "record_id", "revision", "updated_at", "payload", "operation_id"};
        if (!group) rowKeys.append(QStringLiteral("owner"));  // the first push creates the row
        EXPECT_EQ(keysOf(row), rowKeys);
        EXPECT_EQ(keysOf(row.value("payload")->toObject()), todoKeys);
        EXPECT_EQ(row.value("payload")->toObject().value("groupId")->isNull(), !group);

        const auto listsBody = JsonDocument::parse(bodies[1]);
        const JsonObject document = listsBody->root().toObject().value("payload")->toObject();
        EXPECT_EQ(keysOf(document), QStringList({"categories", "pinnedListId", "updatedAt"}));
        // begin() is dereferenced directly, which holds because lists was given one category
        // above.
        const JsonObject firstList = (*document.value("categories")->toArray().begin()).toObject();
        EXPECT_EQ(keysOf(firstList), QStringList({"id", "name", "note", "icon", "collapsed", "groups"}));
    }
}

TEST_F(GatewayTest, AUniquenessConflictDecidesAgainAgainstTheRowFound) {
    // The pushed record is always live, at t0 with revision 2. The cases vary only the row that
    // wins the race to the server, and pushedWins says whether that row must be replaced.
    struct Case {
        const char *name;
        std::optional<Instant> rowDeleted;
        Instant rowUpdated;
        bool pushedWins;
    };
    const Case cases[] = {
        {"older row is replaced", std::nullopt, t0.addSeconds(-5), true},
        {"newer row stays", std::nullopt, t0.addSeconds(5), false},
        {"tombstone is not revived", t0.addSeconds(-5), t0.addSeconds(-5), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emulator.clearRows(kRows);
        // Another device creates the row between our lookup and our create.
        bool raced = false;
        emulator.setInterceptor(
            [&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
                // At this point the gateway's lookup has already found nothing. Seeding just
                // before the emulator handles the create makes that create break the uniqueness
                // rule, so the gateway has to look up the row and apply the replace rule to it.
                if (!raced && r.method == "POST" && r.path.endsWith(QLatin1String("/records"))) {
                    raced = true;
                    seed(QStringLiteral("x"), 4, c.rowUpdated, c.rowDeleted);
                }
                return std::nullopt;
            });
        push(rec(QStringLiteral("x"), 2, t0));
        const QJsonObject row = onlyRow();
        EXPECT_EQ(row.value(QStringLiteral("owner")).toString(), userId);
        if (c.pushedWins) {
            // The found row has 4 and the push brings 2, so 4 + 1 = 5 is written.
            EXPECT_EQ(row.value(QStringLiteral("revision")).toInt(), 5);  // the found row's revision plus 1
            EXPECT_EQ(row.value(QStringLiteral("payload")).toObject().value(QStringLiteral("rev")).toInt(), 2);
        } else {
            EXPECT_EQ(row.value(QStringLiteral("revision")).toInt(), 4);
            EXPECT_EQ(row.value(QStringLiteral("payload")).toObject().value(QStringLiteral("from")).toString(),
                      QStringLiteral("other device"));
        }
    }

    // A server that words the conflict only in its message ("Unique" in any case) is recovered too.
    emulator.clearRows(kRows);
    seed(QStringLiteral("y"), 1, t0.addSeconds(-5));
    emulator.setInterceptor([&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        if (r.method == "GET" && !emulator.requestLog().filter(QStringLiteral("POST")).isEmpty()) return std::nullopt;
        if (r.method == "GET")
            return PocketBaseEmulator::Response::json(QJsonObject{{QStringLiteral("page"), 1},
                                                                  {QStringLiteral("perPage"), 1},
                                                                  {QStringLiteral("totalItems"), 0},
                                                                  {QStringLiteral("totalPages"), 0},
                                                                  {QStringLiteral("items"), QJsonArray()}});
        if (r.method == "POST") return PocketBaseEmulator::Response::error(400, QStringLiteral("Row must be UnIqUe."));
        return std::nullopt;
    });
    push(rec(QStringLiteral("y"), 2, t0));
    // The pushed revision 2 equals the row's 1 plus 1, so no further renumbering shows.
    EXPECT_EQ(onlyRow().value(QStringLiteral("revision")).toInt(), 2);

    // Any other refusal of the create passes on with the server's answer in its text.
    emulator.setInterceptor([](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        if (r.method == "POST")
            return PocketBaseEmulator::Response::error(400, QStringLiteral("CONTENT_TOO_LONG:note"));
        return std::nullopt;
    });
    try {
        // No row exists for "z", so the push takes the create path and meets the refusal.
        push(rec(QStringLiteral("z"), 1, t0));
        FAIL();
    } catch (const PocketBaseClientError &e) {
        // Matching on the text matters because sync_error_mapper recognises rejections by codes
        // such as this one inside the message.
        EXPECT_TRUE(e.message().contains(QStringLiteral("CONTENT_TOO_LONG:note")));
    }
}

TEST_F(GatewayTest, ARowThatVanishesBeforeTheUpdateIsCreatedAgain) {
    seed(QStringLiteral("v"), 1, t0.addSeconds(-5));
    emulator.setInterceptor([&](const PocketBaseEmulator::Request &r) -> std::optional<PocketBaseEmulator::Response> {
        // Runs after the lookup found the row and before the update is handled, so the update
        // meets a missing row. The gateway must then fall back to a create, or the change would be
        // lost.
        if (r.method == "PATCH") emulator.clearRows(kRows);
        return std::nullopt;
    });
    push(rec(QStringLiteral("v"), 3, t0));
    EXPECT_EQ(onlyRow().value(QStringLiteral("revision")).toInt(), 3);
}

TEST_F(GatewayTest, GuardsComeBeforeAnyRequest) {
    QList<SyncOperation> many;
    // One operation more than the limit of 100 that the error message names.
    for (int i = 0; i < 101; ++i) {
        const SyncRecord r = rec(QString::number(i), 1, t0);
        many.append({SyncOperation::idFor(r), SyncOperationType::upsert, r, t0});
    }
    // Taken before the first guard and compared after the last, so one count covers the size check
    // and both sign-in checks.
    const int before = emulator.requestCount();
    try {
        runTask(gateway->push(many, userId));
        FAIL();
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("单次最多同步 100 条变更。"));
    }
    // Signing out comes after the size check, so that the first error cannot be mistaken for a
    // missing login.
    client->authStore().clear();
    for (int which = 0; which < 2; ++which) {
        try {
            if (which == 0)
                runTask(gateway->push(many.mid(0, 1), userId));
            else
                runTask(gateway->pull(std::nullopt, userId));
            FAIL();
        } catch (const StateError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("UNAUTHENTICATED: 必须登录后才能同步。"));
        }
    }
    EXPECT_EQ(emulator.requestCount(), before);
}

TEST_F(GatewayTest, PullPagesHoldFiveHundredRows) {
    const auto empty = runTask(gateway->pull(std::nullopt, userId));
    EXPECT_TRUE(empty.records.isEmpty());
    EXPECT_FALSE(empty.hasMore);
    EXPECT_FALSE(empty.cursor);  // no rows and no start: no cursor, never the device's clock
    // An empty page hands back the start it was given, so a device with nothing new keeps its
    // place.
    EXPECT_EQ(runTask(gateway->pull(t0.addSeconds(-9), userId)).cursor, t0.addSeconds(-9));

    // The emulator's time is stepped by hand, one millisecond per row. The rows all share the same
    // updated_at, so the cursor checked below can only come from the server's write time.
    emulator.freezeTime(t0);
    for (int i = 0; i < 500; ++i) {
        seed(QStringLiteral("r%1").arg(i, 4, 10, QLatin1Char('0')), 1, t0);
        emulator.advanceTime(1);
    }
    auto page = runTask(gateway->pull(std::nullopt, userId));
    EXPECT_EQ(page.records.size(), 500);
    // Exactly 500 rows fill the page, yet hasMore stays false: a full page alone does not count as
    // a sign of more.
    EXPECT_FALSE(page.hasMore);
    // The first row is written at t0 and the 500th 499 steps later, so the cursor is t0 + 499 ms.
    EXPECT_EQ(page.cursor, t0.addMicros(499 * 1000));
    EXPECT_EQ(page.records.first().recordId, QStringLiteral("r0000"));

    // Row 501, written at t0 + 500 ms. It is a tombstone, so the next page also shows that
    // deletions are pulled.
    seed(QStringLiteral("r0500"), 1, t0, t0);
    page = runTask(gateway->pull(std::nullopt, userId));
    EXPECT_EQ(page.records.size(), 500);
    EXPECT_TRUE(page.hasMore);
    // The next page starts at the cursor and lists only rows after the last one seen.
    const auto next = runTask(gateway->pull(*page.cursor, userId, page.cursorRowId));
    ASSERT_EQ(next.records.size(), 1);
    EXPECT_EQ(next.records.first().recordId, QStringLiteral("r0500"));
    EXPECT_TRUE(next.records.first().isDeleted());
    EXPECT_FALSE(next.hasMore);

    // Rows of other users never come back.
    const QString eve = emulator.addUser(QStringLiteral("eve@example.com"), QStringLiteral("password1"));
    // Seeded only to obtain a complete row; the user's own copy is then cleared and the row goes
    // back in under the other owner, leaving nothing this user may see.
    QJsonObject foreign = seed(QStringLiteral("mine?"), 1, t0);
    emulator.clearRows(kRows);
    foreign.insert(QStringLiteral("owner"), eve);
    emulator.insertRow(kRows, foreign);
    EXPECT_TRUE(runTask(gateway->pull(std::nullopt, userId)).records.isEmpty());
}

TEST_F(GatewayTest, MoreRowsAtOneServerTimeThanAPageHoldsAreAllPulledOnce) {
    // 1200 rows written in the same millisecond, then a few later ones.
    emulator.freezeTime(t0);
    // More than two full pages share one server time. A cursor made of time alone could not move
    // past them: it would list the same 500 again or skip the remainder.
    for (int i = 0; i < 1200; ++i) seed(QStringLiteral("same%1").arg(i), 1, t0);
    emulator.advanceTime(10);
    for (int i = 0; i < 3; ++i) seed(QStringLiteral("later%1").arg(i), 1, t0);

    auto prefs = PreferenceStore::inMemory();
    auto store = SharedPreferencesSyncStore::create(prefs, clock);
    // Rows written at the cursor's own millisecond must still be listed, since the device may not
    // have seen them all.
    runTask(store->saveCursor(t0));  // a cursor sitting on the crowded millisecond
    SyncEngine engine(store, gateway, clock);
    // Clears the log so that the size checked below counts this pass only.
    emulator.clearLog();
    // The two flags turn off pushing and the cursor reset; a reset would throw away the cursor
    // saved above.
    runTask(engine.synchronize(userId, false, false));

    const auto records = runTask(store->readRecords());
    EXPECT_EQ(records.size(), 1203);
    // Counting distinct keys as well as records rules out one row stored twice in place of a
    // missing one.
    QSet<QString> keys;
    for (const SyncRecord &r : records) keys.insert(r.key());
    EXPECT_EQ(keys.size(), 1203);
    EXPECT_EQ(emulator.requestLog().size(), 3);  // 500 + 500 + 203, each row listed once
    // The cursor ends at the time of the three later rows, 10 ms after t0.
    EXPECT_EQ(runTask(store->readCursor()), t0.addMicros(10 * 1000));
}

// A row another writer left broken is read as unreadable (the pull skips it), never as some other
// value, and a push replaces it.
TEST(PocketBaseRows, UnreadableTimesAndRevisionsAreRefusedNotWrapped) {
    const auto row = [](const QJsonValue &revision, const QJsonValue &updatedAt) {
        return QJsonObject{{QStringLiteral("entity_type"), QStringLiteral("todo")},
                           {QStringLiteral("record_id"), QStringLiteral("1")},
                           {QStringLiteral("revision"), revision},
                           {QStringLiteral("updated_at"), updatedAt},
                           {QStringLiteral("payload"), QJsonObject()}};
    };
    const QJsonValue good = QStringLiteral("2025-03-07 09:05:03.042Z");
    // Two numbers outside the 64-bit range, a text revision, then an empty time, a five-digit year
    // and a null time. Casting the numbers directly would give some arbitrary revision instead of
    // an error.
    const QJsonObject broken[] = {row(1e300, good),
                                  row(-1e19, good),
                                  row(QStringLiteral("x"), good),
                                  row(1, QString()),
                                  row(1, QStringLiteral("12345-01-01 00:00:00.000Z")),
                                  row(1, QJsonValue())};
    const SyncRecord pushed{QStringLiteral("todo"), QStringLiteral("1"), 2, t0, std::nullopt, QJsonObject()};
    for (const QJsonObject &r : broken) {
        EXPECT_THROW(PocketBaseSyncGateway::recordFromRow(r), FormatError) << QJsonDocument(r).toJson().constData();
        // An unreadable row cannot be compared by time or revision, so the pushed version wins.
        // Otherwise the broken row would block its record for good.
        EXPECT_TRUE(PocketBaseSyncGateway::replacesRow(pushed, r));
    }
    // The same helper with good values reads correctly, which shows that the failures above come
    // from the broken field and not from the shape of the row.
    EXPECT_EQ(PocketBaseSyncGateway::recordFromRow(row(7, good)).revision, 7);
}

}  // namespace pocketbase_sync_gateway_test
