#include "core/clock.h"
#include "data/local/preference_store.h"
#include "data/local/shared_preferences_sync_store.h"
#include "data/sync/pocketbase_sync_gateway.h"
#include "data/sync/sync_engine.h"
#include "support/pocketbase_emulator.h"

#include <QtCore/QElapsedTimer>
#include <benchmark/benchmark.h>

// Sync against the PocketBase emulator over loopback HTTP: what one pushed operation and one pulled
// record cost end to end (client, gateway, engine, store and the emulator's own work).
namespace {
const Instant t0 = Instant::fromUtcFields(2025, 3, 7, 9, 0, 0);

QJsonObject todoPayload(int i) {
    QJsonObject p;
    // The LL suffix makes the sum 64-bit. This id differs from the record id the callers use: for
    // i = 7 the payload holds 1712000000000007 and the record is "7".
    p.insert(QStringLiteral("id"), QString::number(1712000000000000LL + i));
    p.insert(QStringLiteral("title"), QStringLiteral("Write the quarterly report, part %1").arg(i));
    p.insert(QStringLiteral("note"), QStringLiteral("Collect the figures from the team first."));
    p.insert(QStringLiteral("status"), QStringLiteral("pending"));
    p.insert(QStringLiteral("categoryId"), QStringLiteral("todo_cat_work"));
    p.insert(QStringLiteral("updatedAt"), t0.addSeconds(i).toLocal().toIsoString());
    return p;
}

// Members are destroyed in reverse order, so the engine goes first and the emulator it talks to
// goes last. In the constructor, the emulator starts before its url is read, and the user exists
// before a token is made for it.
struct Setup {
    PocketBaseEmulator emulator;
    QString userId;
    std::shared_ptr<SharedPreferencesSyncStore> store =
        SharedPreferencesSyncStore::create(PreferenceStore::inMemory(), Clock::system());
    std::unique_ptr<SyncEngine> engine;

    Setup() {
        emulator.start();
        userId = emulator.addUser(QStringLiteral("bench@example.com"), QStringLiteral("password1"));
        auto client = std::make_shared<PocketBaseClient>(emulator.url());
        client->authStore().save(emulator.tokenFor(userId), std::nullopt);
        engine = std::make_unique<SyncEngine>(store, std::make_shared<PocketBaseSyncGateway>(client));
    }
};

void BM_SyncPush1000(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        Setup s;
        for (int i = 0; i < 1000; ++i)
            QCoro::waitFor(s.engine->queueUpsert(QStringLiteral("todo"), todoPayload(i), QString::number(i)));
        // A cursor past every row: the pass's pull is one empty page, so the push is what is timed.
        QCoro::waitFor(s.store->saveCursor(Instant::fromUtcFields(2100, 1, 1)));
        state.ResumeTiming();

        // A clock of its own, read before the counts below, keeps the figure per operation to
        // synchronize alone; a pass of 250 ms gives 0.25 ms_per_op.
        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(s.engine->synchronize(s.userId));
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        state.counters["ms_per_op"] = ms / 1000.0;
        state.counters["requests"] = s.emulator.requestCount();
        state.counters["connections"] = s.emulator.connectionCount();
        if (s.emulator.rows(QStringLiteral("sync_records")).size() != 1000)
            state.SkipWithError("not every operation arrived");
        state.ResumeTiming();
    }
}
// One iteration is fixed because each needs its own 1,000 queued operations, and the counters are
// overwritten, not summed.
BENCHMARK(BM_SyncPush1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SyncPull5000(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        Setup s;
        s.emulator.freezeTime(t0);
        for (int i = 0; i < 5000; ++i) {
            QJsonObject row;
            row.insert(QStringLiteral("owner"), s.userId);
            row.insert(QStringLiteral("entity_type"), QStringLiteral("todo"));
            row.insert(QStringLiteral("record_id"), QString::number(i));
            row.insert(QStringLiteral("revision"), 1);
            row.insert(QStringLiteral("updated_at"), PocketBaseEmulator::dateText(t0.addSeconds(i)));
            row.insert(QStringLiteral("payload"), todoPayload(i));
            s.emulator.insertRow(QStringLiteral("sync_records"), row);
            // Row 0 has the first time to itself, rows 1 to 7 share the next, rows 8 to 14 the one
            // after.
            if (i % 7 == 0) s.emulator.advanceTime(1);  // some rows share a server time
        }
        state.ResumeTiming();

        QElapsedTimer timer;
        timer.start();
        QCoro::waitFor(s.engine->synchronize(s.userId, false, false));
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;

        state.PauseTiming();
        // Read back after the clock has stopped, so ms_per_record leaves this out.
        const auto records = QCoro::waitFor(s.store->readRecords());
        state.counters["ms_per_record"] = ms / 5000.0;
        state.counters["requests"] = s.emulator.requestCount();
        state.counters["connections"] = s.emulator.connectionCount();
        if (records.size() != 5000) state.SkipWithError("not every record was pulled");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SyncPull5000)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
