#include "data/local/cold_archived_todo_store.h"
#include "data/local/preference_store.h"
#include "data/local/todo_local_store.h"
#include "sample_todos.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>

// Stores of a full-size list: the archive holds up to 20,000 todos and is written whole; the live
// list is saved whole after every change. Encoding, decoding and file work run on background
// threads: "ui_ms" is the time until the call hands its work over, and the CPU column is all the
// work done on the calling (UI) thread, the resumption included. The wall time on a machine whose
// fresh memory pages are slow to fault in is mostly that, not the stores' own work.

namespace {

template <typename T>
T await(QCoro::Task<T> &&task) {
    return QCoro::waitFor(std::move(task));
}
void await(QCoro::Task<> &&task) { QCoro::waitFor(std::move(task)); }

void BM_ColdArchiveSave20k(benchmark::State &state) {
    QTemporaryDir dir;
    ColdArchivedTodoStore store(dir.path());
    const QList<Todo> todos = makeSampleTodos(20000);
    double uiMs = 0;
    for (auto _ : state) {
        QElapsedTimer ui;
        ui.start();
        auto task = store.save(QStringLiteral("user"), todos);
        uiMs += ui.nsecsElapsed() / 1e6;
        await(std::move(task));
    }
    state.counters["ui_ms"] = benchmark::Counter(uiMs / state.iterations());
}
BENCHMARK(BM_ColdArchiveSave20k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColdArchiveLoad20k(benchmark::State &state) {
    QTemporaryDir dir;
    ColdArchivedTodoStore store(dir.path());
    await(store.save(QStringLiteral("user"), makeSampleTodos(20000)));
    double uiMs = 0;
    for (auto _ : state) {
        QElapsedTimer ui;
        ui.start();
        auto task = store.load(QStringLiteral("user"));
        uiMs += ui.nsecsElapsed() / 1e6;
        QList<Todo> loaded = await(std::move(task));
        state.PauseTiming();  // freeing the list is the caller's business
        if (loaded.size() != 20000) state.SkipWithError("archive did not read back");
        loaded = {};
        state.ResumeTiming();
    }
    state.counters["ui_ms"] = benchmark::Counter(uiMs / state.iterations());
}
BENCHMARK(BM_ColdArchiveLoad20k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Through a real SQLite file; the wall time includes waiting for the background writer.
void BM_TodoLocalStoreSave10k(benchmark::State &state) {
    QTemporaryDir dir;
    auto preferences = PreferenceStore::openSqlite(dir.filePath(QStringLiteral("preferences.sqlite")));
    TodoLocalStore store(preferences);
    const QList<Todo> todos = makeSampleTodos(10000);
    double uiMs = 0;
    for (auto _ : state) {
        QElapsedTimer ui;
        ui.start();
        auto task = store.save(todos);
        uiMs += ui.nsecsElapsed() / 1e6;
        await(std::move(task));
    }
    state.counters["ui_ms"] = benchmark::Counter(uiMs / state.iterations());
}
BENCHMARK(BM_TodoLocalStoreSave10k)->Unit(benchmark::kMillisecond)->UseRealTime();

// Five 10 MB writes of one key, as saves of a heavy list come: "caller_ms" is the time the five
// calls take on the caller's thread, "x_sync" its ratio to the same writes made on the caller's
// thread through a plain SQLite connection (the reference, timed in each iteration).
void BM_PreferenceLargeWrites(benchmark::State &state) {
    QTemporaryDir dir;
    const QString big(10 * 1024 * 1024, QChar(u'x'));
    QList<QString> values;
    for (int i = 0; i < 5; ++i) values.append(big + QString::number(i));
    auto store = PreferenceStore::openSqlite(dir.filePath(QStringLiteral("preferences.sqlite")));
    const QString connection = QStringLiteral("bench-reference");
    double callerMs = 0, syncMs = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dir.filePath(QStringLiteral("reference.sqlite")));
        if (!db.open()) state.SkipWithError("cannot open the reference file");
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        q.exec(QStringLiteral("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"));
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO prefs (key, type, value) VALUES ('todos', 0, ?)"));
        for (auto _ : state) {
            QElapsedTimer timer;
            timer.start();
            for (const QString &v : values) store->setString(QStringLiteral("todos"), v);
            callerMs += timer.nsecsElapsed() / 1e6;
            await(store->flush());
            timer.restart();
            for (const QString &v : values) {
                q.bindValue(0, v);
                if (!q.exec()) state.SkipWithError("reference write failed");
            }
            syncMs += timer.nsecsElapsed() / 1e6;
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    const double n = double(state.iterations());
    state.counters["caller_ms"] = callerMs / n;
    state.counters["sync_ms"] = syncMs / n;
    state.counters["x_sync"] = callerMs / syncMs;
}
BENCHMARK(BM_PreferenceLargeWrites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
