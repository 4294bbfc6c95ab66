#include "core/clock.h"
#include "data/local/preference_store.h"
#include "data/local/shared_preferences_sync_store.h"
#include "data/sync/pocketbase_sync_gateway.h"
#include "data/sync/sync_engine.h"
#include "support/fault_relay.h"
#include "support/pocketbase_emulator.h"
#include "support/test_support.h"

#include <QtCore/QMap>
#include <gtest/gtest.h>
#include <iostream>

namespace sync_fault_test {

using Fault = FaultRelay::Fault;

namespace {
// The client's 30 s, shortened for the late reply; a 1 MB upload through the relay on two loaded cores
// stalls for over a second.
constexpr int kTimeoutMs = 5000;

// One device of the user, talking to the server through the relay.
struct Device {
    Device(PocketBaseEmulator &server, const QString &url, const QString &user, std::int64_t clockAheadSeconds = 0)
        : userId(user), clock(std::make_shared<FakeClock>(server.now().addSeconds(clockAheadSeconds))) {
        client = std::make_shared<PocketBaseClient>(url);
        client->setTransferTimeout(kTimeoutMs);
        client->authStore().save(server.tokenFor(user), std::nullopt);
        engine = std::make_unique<SyncEngine>(store, std::make_shared<PocketBaseSyncGateway>(client), clock);
    }
    void edit(const QString &id, const QString &title, std::optional<QString> stamp = std::nullopt) {
        clock->advanceSeconds(1);
        QJsonObject payload{{QStringLiteral("id"), id},
                            {QStringLiteral("title"), title},
                            {QStringLiteral("updatedAt"), stamp.value_or(clock->nowUtc().toIsoString())}};
        runTask(engine->queueUpsert(QStringLiteral("todo"), payload, id));
    }
    // A pass that may fail; the fault under test decides.
    bool trySync() {
        try {
            runTask(engine->synchronize(userId));
            return true;
        } catch (const std::exception &error) {
            std::cerr << "sync failed: " << error.what() << '\n';
            return false;
        }
    }
    QMap<QString, QString> titles() {
        QMap<QString, QString> out;
        for (const SyncRecord &r : runTask(store->readRecords()))
            out.insert(r.key(), r.payload.value(QStringLiteral("title")).toString());
        return out;
    }
    qsizetype outboxSize() { return runTask(store->readOutbox()).size(); }

    QString userId;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<SharedPreferencesSyncStore> store =
        SharedPreferencesSyncStore::create(PreferenceStore::inMemory(), clock);
    std::shared_ptr<PocketBaseClient> client;
    std::unique_ptr<SyncEngine> engine;
};

struct Scenario {
    const char *name;
    // Sets the fault (or the bad data) up and makes the changes the faulted passes carry.
    std::function<void(FaultRelay &, PocketBaseEmulator &, Device &a, Device &b)> breakIt;
    // Then, with the relay healed, what brings the broken piece back (nothing for most).
    std::function<void(Device &a)> heal = [](Device &) {};
    std::int64_t clockAheadOfB = 0;
    QStringList keptOnAOnly = {};  // records the server can never take
    bool bHasChange = true;        // B's own change waits in its outbox when the fault strikes
    bool serverEmpty = false;      // A's first change is not on the server yet
};

const QString kRecords = QStringLiteral("/sync_records/records");

void writeFault(Fault fault, FaultRelay &relay, Device &a) {
    relay.inject(fault, "", kRecords);                           // creates and updates
    a.edit(QStringLiteral("1"), QStringLiteral("one, edited"));  // an update of a row the server holds
    a.edit(QStringLiteral("3"), QStringLiteral("three"));        // a create
    EXPECT_FALSE(a.trySync());
}

void firstPullFault(Fault fault, FaultRelay &relay, Device &b) {
    relay.inject(fault, "GET", kRecords);
    EXPECT_FALSE(b.trySync());
}
}  // namespace

// Each fault of the network, of something in between or of bad data, once healed and followed by a
// second pass, leaves both devices with every change, and no credential ever reaches another server.
TEST(SyncFaults, AfterEachFaultHealsBothDevicesHoldEveryChange) {
    const Scenario scenarios[] = {
        {"connection closed mid-push",
         [](auto &relay, auto &, auto &a, auto &) { writeFault(Fault::CloseBeforeForwarding, relay, a); }},
        {"write applied, server gone before replying",
         [](auto &relay, auto &, auto &a, auto &) { writeFault(Fault::CloseAfterForwarding, relay, a); }},
        {"500", [](auto &relay, auto &, auto &a, auto &) { writeFault(Fault::ServerError, relay, a); }},
        {"reply after the time-out",
         [](auto &relay, auto &, auto &a, auto &) { writeFault(Fault::LateReply, relay, a); }},
        {"200 {} to a write not applied",
         [](auto &relay, auto &, auto &a, auto &) { writeFault(Fault::EmptyObject, relay, a); }},
        {"200 HTML to a write not applied",
         [](auto &relay, auto &, auto &a, auto &) { writeFault(Fault::HtmlPage, relay, a); }},
        {"redirect to another origin",
         [](auto &relay, auto &, auto &a, auto &) { writeFault(Fault::Redirect, relay, a); }},
        {"empty first pull",
         [](auto &relay, auto &, auto &, auto &b) { firstPullFault(Fault::EmptyBody, relay, b); },
         [](auto &) {},
         0,
         {},
         false},
        {"broken first pull",
         [](auto &relay, auto &, auto &, auto &b) { firstPullFault(Fault::BrokenJson, relay, b); },
         [](auto &) {},
         0,
         {},
         false},
        {"device clock ten minutes ahead",
         [](auto &, auto &, auto &a, auto &b) {
             EXPECT_TRUE(b.trySync());  // nothing on the server: no cursor to take from its clock
             a.edit(QStringLiteral("1"), QStringLiteral("one"));
             a.edit(QStringLiteral("3"), QStringLiteral("three"));
             EXPECT_TRUE(a.trySync());
         },
         [](auto &) {},
         600,
         {},
         false,
         true},
        {"row with an empty update time",
         [](auto &, auto &server, auto &a, auto &b) {
             server.insertRow(
                 QStringLiteral("sync_records"),
                 QJsonObject{{QStringLiteral("owner"), a.userId},
                             {QStringLiteral("entity_type"), QStringLiteral("todo")},
                             {QStringLiteral("record_id"), QStringLiteral("3")},
                             {QStringLiteral("revision"), 4},
                             {QStringLiteral("updated_at"), QString()},
                             {QStringLiteral("payload"), QJsonObject{{QStringLiteral("id"), QStringLiteral("3")}}}});
             a.edit(QStringLiteral("4"), QStringLiteral("four"));
             EXPECT_TRUE(a.trySync());  // the bad row is skipped, the rest applied
             EXPECT_TRUE(b.trySync());
             EXPECT_EQ(b.engine->lastUnreadableRows().size(), 1);
         },
         [](auto &a) { a.edit(QStringLiteral("3"), QStringLiteral("three")); }},  // replaces the broken row
        {"todo dated in year 12345",
         [](auto &, auto &, auto &a, auto &) {
             a.edit(QStringLiteral("3"), QStringLiteral("three"), QStringLiteral("+012345-01-01T00:00:00.000Z"));
             EXPECT_TRUE(a.trySync());
         }},
        {"record id ending in a backslash",
         [](auto &, auto &, auto &a, auto &) {
             a.edit(QStringLiteral("back\\"), QStringLiteral("unsyncable"));
             a.edit(QStringLiteral("3"), QStringLiteral("three"));
             EXPECT_TRUE(a.trySync());  // dropped and recorded; the change after it still leaves
             ASSERT_TRUE(a.engine->lastRejectedRecord());
             EXPECT_EQ(a.engine->lastRejectedRecord()->recordId, QStringLiteral("back\\"));
         },
         [](auto &) {},
         0,
         {QStringLiteral("todo:back\\")}},
        {"payload over the server's 1 MB",
         [](auto &, auto &, auto &a, auto &) {
             a.edit(QStringLiteral("big"), QString(PocketBaseEmulator::kMaxJsonBytes, QLatin1Char('x')));
             a.edit(QStringLiteral("3"), QStringLiteral("three"));
             EXPECT_TRUE(a.trySync());  // refused by validation: dropped and recorded, not retried forever
             ASSERT_TRUE(a.engine->lastRejectedRecord());
             EXPECT_EQ(a.engine->lastRejectedRecord()->recordId, QStringLiteral("big"));
         },
         [](auto &) {},
         0,
         {QStringLiteral("todo:big")}},
    };

    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        PocketBaseEmulator server;
        server.start();
        FaultRelay relay(QStringLiteral("127.0.0.1"), QUrl(server.url()).port());
        relay.start();
        relay.lateReplyMs = kTimeoutMs * 2;
        SpyServer elsewhere;
        elsewhere.start();
        relay.redirectTarget = elsewhere.url();
        const QString user = server.addUser(QStringLiteral("ada@example.com"), QStringLiteral("password1"));
        Device a(server, relay.url(), user);
        Device b(server, relay.url(), user, s.clockAheadOfB);

        // The server holds A's first change; B's own change waits to be pushed.
        if (!s.serverEmpty) {
            a.edit(QStringLiteral("1"), QStringLiteral("one"));
            ASSERT_TRUE(a.trySync());
        }
        if (s.bHasChange) b.edit(QStringLiteral("2"), QStringLiteral("two"));

        s.breakIt(relay, server, a, b);
        relay.heal();
        s.heal(a);
        for (Device *d : {&a, &b, &a, &b}) EXPECT_TRUE(d->trySync());

        QMap<QString, QString> onA = a.titles();
        for (const QString &key : s.keptOnAOnly) EXPECT_TRUE(onA.remove(key)) << key.toStdString();
        EXPECT_EQ(onA, b.titles());
        EXPECT_TRUE(onA.contains(QStringLiteral("todo:1")));
        EXPECT_EQ(a.outboxSize(), 0);
        EXPECT_EQ(b.outboxSize(), 0);
        EXPECT_EQ(server.rows(QStringLiteral("sync_records")).size(), onA.size());
        EXPECT_EQ(elsewhere.received(), QByteArray());  // no token left for another origin
    }
}

// A sign-in redirected to another server sends it neither the password nor a token.
TEST(SyncFaults, SignInIsNeverRedirectedToAnotherOrigin) {
    PocketBaseEmulator server;
    server.start();
    server.addUser(QStringLiteral("ada@example.com"), QStringLiteral("password1"));
    FaultRelay relay(QStringLiteral("127.0.0.1"), QUrl(server.url()).port());
    relay.start();
    SpyServer elsewhere;
    elsewhere.start();
    relay.redirectTarget = elsewhere.url();
    relay.inject(Fault::Redirect, "*", QStringLiteral("/api/collections/users/"));

    PocketBaseClient client(relay.url());
    EXPECT_THROW(runTask(client.authWithPassword(QStringLiteral("users"), QStringLiteral("ada@example.com"),
                                                 QStringLiteral("password1"))),
                 PocketBaseClientError);
    EXPECT_TRUE(client.authStore().token().isEmpty());
    EXPECT_EQ(elsewhere.connections(), 0);

    // A 200 that holds no session neither signs in nor signs out.
    relay.heal();
    runTask(client.authWithPassword(QStringLiteral("users"), QStringLiteral("ada@example.com"),
                                    QStringLiteral("password1")));
    const QString token = client.authStore().token();
    relay.inject(Fault::EmptyObject, "*", QStringLiteral("/auth-refresh"));
    EXPECT_THROW(runTask(client.authRefresh(QStringLiteral("users"))), PocketBaseClientError);
    EXPECT_EQ(client.authStore().token(), token);
}

}  // namespace sync_fault_test
