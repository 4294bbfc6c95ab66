/*
 * Runs two complete devices, each with its own store, clock and engine, against one PocketBase
 * emulator and checks that they end up with identical records. Edits are queued locally at chosen
 * minutes, the devices then synchronize in turn, and the stores are compared with each other and
 * finally with the server's rows. The order of edits and syncs is part of the test, because it
 * decides which device meets which conflict.
 */
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "data/local/shared_preferences_sync_store.h"
#include "data/sync/pocketbase_sync_gateway.h"
#include "data/sync/sync_engine.h"
#include "support/pocketbase_emulator.h"
#include "support/test_support.h"

#include <QtCore/QMap>
#include <gtest/gtest.h>

namespace sync_convergence_test {

namespace {
// Times are whole minutes after this, so the row's millisecond text loses nothing and records can
// be compared for exact equality at the end.
const Instant t0 = Instant::fromUtcFields(2025, 3, 7, 9, 0, 0);

// One device: its own preference store, clock, client and engine, signed in as the same user.
struct Device {
    // The member initialisers for clock and store run before this body, so both exist when the
    // engine is built. The server must already be started, since its URL and a token are read
    // here.
    Device(PocketBaseEmulator &server, const QString &user) : userId(user) {
        auto client = std::make_shared<PocketBaseClient>(server.url());
        client->authStore().save(server.tokenFor(user), std::nullopt);
        engine = std::make_unique<SyncEngine>(store, std::make_shared<PocketBaseSyncGateway>(client), clock);
    }
    // The version's time travels in the payload's updatedAt, so the minute does not depend on the
    // device's clock and edits may be queued out of time order.
    void edit(const QString &id, const QString &title, int minute) {
        const QString stamp = t0.addSeconds(minute * 60).toIsoString();
        runTask(engine->queueUpsert(
            QStringLiteral("todo"),
            QJsonObject{
                {QStringLiteral("id"), id}, {QStringLiteral("title"), title}, {QStringLiteral("updatedAt"), stamp}},
            id));
    }
    // A delete has no payload to carry a time, so the clock is set first and the tombstone takes
    // its time from there.
    void remove(const QString &id, int minute) {
        clock->set(t0.addSeconds(minute * 60));
        runTask(engine->queueDelete(id));
    }
    void sync() { runTask(engine->synchronize(userId)); }
    // Reads through the map from state(), which sorts by key. The two devices may store records in
    // different orders, and this keeps that from counting as a difference.
    QStringList describe() {
        QStringList out;
        for (const SyncRecord &r : state()) out.append(r.toString());
        return out;
    }
    QMap<QString, SyncRecord> state() {
        QMap<QString, SyncRecord> out;
        for (const SyncRecord &r : runTask(store->readRecords())) out.insert(r.key(), r);
        return out;
    }

    QString userId;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(t0);
    // Must stay below clock, which its initialiser uses.
    std::shared_ptr<SharedPreferencesSyncStore> store =
        SharedPreferencesSyncStore::create(PreferenceStore::inMemory(), clock);
    std::unique_ptr<SyncEngine> engine;
};
}  // namespace

TEST(SyncConvergence, TwoDevicesOfOneUserAgreeAfterInterleavedEditsAndDeletes) {
    PocketBaseEmulator server;
    server.start();
    const QString user = server.addUser(QStringLiteral("ada@example.com"), QStringLiteral("password1"));
    Device a(server, user), b(server, user);

    a.edit(QStringLiteral("1"), QStringLiteral("A: one"), 1);
    a.edit(QStringLiteral("2"), QStringLiteral("A: two"), 1);
    a.sync();
    b.edit(QStringLiteral("3"), QStringLiteral("B: three"), 2);
    b.sync();
    // B pushed "3" and pulled "1" and "2". A has not seen "3" yet, so its edit of "3" below starts
    // from no local record.
    EXPECT_EQ(b.state().size(), 3);

    // Both edit "1" (B later), B deletes "2" while A edits it later, both edit "3" (A later),
    // and each adds one of its own.
    b.edit(QStringLiteral("1"), QStringLiteral("B: one"), 5);
    a.edit(QStringLiteral("1"), QStringLiteral("A: one again"), 4);
    b.remove(QStringLiteral("2"), 6);
    a.edit(QStringLiteral("2"), QStringLiteral("A: two again"), 7);
    a.edit(QStringLiteral("3"), QStringLiteral("A: three"), 8);
    b.edit(QStringLiteral("3"), QStringLiteral("B: three again"), 3);
    a.edit(QStringLiteral("4"), QStringLiteral("A: four"), 9);
    b.edit(QStringLiteral("5"), QStringLiteral("B: five"), 9);

    // A pushes first. B's sync then replaces "1" (minute 5 over 4), puts its tombstone over "2"
    // although A's edit is later, and gives up its "3" (minute 3 against 8). A needs the second
    // sync to learn of B's results.
    a.sync();
    b.sync();
    a.sync();

    const auto stateA = a.state();
    const auto stateB = b.state();
    EXPECT_EQ(a.describe().join(QLatin1Char('\n')).toStdString(), b.describe().join(QLatin1Char('\n')).toStdString());
    ASSERT_EQ(stateA.size(), 5);
    EXPECT_EQ(stateA[QStringLiteral("todo:1")].payload.value(QStringLiteral("title")).toString(),
              QStringLiteral("B: one"));
    EXPECT_TRUE(stateA[QStringLiteral("todo:2")].isDeleted());  // a tombstone is never revived by a live version
    EXPECT_EQ(stateA[QStringLiteral("todo:3")].payload.value(QStringLiteral("title")).toString(),
              QStringLiteral("A: three"));
    // Empty outboxes show that losing versions were settled too, and are not left waiting to be
    // pushed again.
    EXPECT_TRUE(runTask(a.store->readOutbox()).isEmpty());
    EXPECT_TRUE(runTask(b.store->readOutbox()).isEmpty());

    // And the server holds exactly those versions.
    const auto rows = server.rows(QStringLiteral("sync_records"));
    EXPECT_EQ(rows.size(), 5);
    for (const QJsonObject &row : rows) {
        const SyncRecord r = PocketBaseSyncGateway::recordFromRow(row);
        // Full equality, revision included: where the server's row was renumbered, the device must
        // have taken over that number as well.
        EXPECT_EQ(r, stateA.value(r.key())) << r.toString().toStdString();
    }
}

}  // namespace sync_convergence_test
