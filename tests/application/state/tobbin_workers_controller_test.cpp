/*
 * Checks how TobbinWorkersController edits, stores and migrates its workers, and how it works out
 * their statuses. Tests put any stored data in place, call start() to build the controller over
 * it, and then count store writes, changed signals and tobbinWorkersEdited signals separately,
 * because an edit, a synced list and a status update each cause a different mix of them. Statuses
 * come from snapshots and presence records passed in by hand, or from a refresh through a fake
 * mailbox reader that can be late or fail. Time is a fake clock that moves only when a test
 * advances it.
 */
#include "application/state/tobbin_workers_controller.h"

#include "application/state/ready_signal.h"
#include "data/local/preference_store.h"
#include "support/test_support.h"

#include "application/state/tobbin_worker_mailbox_reader.h"
#include "core/json/json_reader.h"
#include "data/local/preference_salvage.h"
#include "core/app_error.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace tobbin_workers_controller_test {

using Keys = TobbinWorkersController::Keys;
using namespace std::chrono_literals;

namespace {

// Reads canned snapshots by workspace path; some paths fail, some answer late.
class FakeMailboxReader : public TobbinWorkerMailboxReader {
public:
    // A path without an entry gives a default snapshot and not an error.
    QHash<QString, TobbinMailboxSnapshot> snapshots;
    // Looked at after the delay, so a path that is also in delays fails late.
    QSet<QString> failing;
    QHash<QString, std::chrono::milliseconds> delays;
    // One "path|worker id" entry for each read, added before any delay, so the list shows the
    // order in which reads were started.
    QStringList calls;
    // Counts the reads that got past their delay, failed ones included, so a test can wait for a
    // late read of either kind.
    int finished = 0;

    // The arguments are taken by value because the coroutine may sleep, and a reference to the
    // caller's strings could be dead by the time it resumes.
    QCoro::Task<TobbinMailboxSnapshot> readMailboxSnapshot(QString workspacePath,
                                                           std::optional<QString> workerId) override {
        calls.append(workspacePath + "|" + workerId.value_or("-"));
        if (delays.contains(workspacePath)) co_await QCoro::sleepFor(delays.value(workspacePath));
        ++finished;
        if (failing.contains(workspacePath)) throw StateError("cannot read " + workspacePath);
        co_return snapshots.value(workspacePath);
    }
};

// Reads the list back from the raw store, to compare it with what the controller holds. A missing
// key gives an empty list, the same as a stored "[]".
QList<TobbinWorker> storedWorkers(PreferenceStore &store) {
    const auto doc = JsonDocument::parse(store.getString(Keys::tobbinWorkers).value_or("[]").toUtf8());
    QList<TobbinWorker> out;
    for (const JsonValue v : doc->root().toArray()) out.append(TobbinWorker::fromJson(v.toObject()));
    return out;
}

}  // namespace

// The workers over a real SQLite preference file (so every write is counted) and a fixed clock.
// Fill the store, then start().
class TobbinWorkers : public ::testing::Test {
protected:
    // Declared before the store, so the directory is removed only after the store member has been
    // released.
    QTemporaryDir dir;
    std::shared_ptr<PreferenceStore> store = PreferenceStore::openSqlite(dir.filePath("preferences.sqlite"));
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromUtcFields(2025, 3, 7, 9, 0, 0));
    std::unique_ptr<TobbinWorkersController> c;
    int notifications = 0;
    int workersChanged = 0;

    void start() {
        // Nothing is awaited here: the workers are ready once the constructor returns. Signals are
        // connected afterwards, so the counts start with the test's own calls.
        c = std::make_unique<TobbinWorkersController>(store, clock);
        QObject::connect(c.get(), &TobbinWorkersController::changed, [this] { ++notifications; });
        QObject::connect(c.get(), &TobbinWorkersController::tobbinWorkersEdited, [this] { ++workersChanged; });
        resetCounts();
    }
    void resetCounts() {
        notifications = 0;
        workersChanged = 0;
        writesAtMark = store->writesIssued();
    }
    // Writes issued to the store since the last resetCounts().
    std::uint64_t writes() const { return store->writesIssued() - writesAtMark; }

    void TearDown() override {
        // The controller goes first, so that the flush also covers the last writes it issued.
        c.reset();
        store->flushBlocking();
    }

    TobbinWorker add(const QString &name, const std::optional<QString> &path = std::nullopt, bool enabled = true) {
        // New ids are made from the clock's microseconds. Without this step, two workers added in
        // a row would get the same id.
        clock->advanceMicros(1);
        EXPECT_TRUE(c->upsertTobbinWorker({.enabled = enabled, .name = name, .workspacePath = path}));
        // New workers go to the end of the list, so the last one is the one just added.
        return c->tobbinWorkers().last();
    }
    // Builds a snapshot whose heartbeat is the given number of seconds old. The LL suffix makes
    // the multiplication run in 64 bits.
    TobbinMailboxSnapshot snapshotAgo(int seconds, QStringList running = {}, QStringList inbox = {}) const {
        return TobbinMailboxSnapshot{clock->nowUtc().addMicros(-seconds * 1000000LL), running, inbox};
    }

private:
    std::uint64_t writesAtMark = 0;
};

// Text fields and the id are trimmed, the label is the last part of the path, and an edit finds
// its worker by id and changes it in place.
TEST_F(TobbinWorkers, AddingAndEditingAWorker) {
    start();
    ASSERT_TRUE(c->upsertTobbinWorker({.agentProvider = TobbinAgentProvider::codex,
                                       .name = "  Builder ",
                                       .systemPrompt = "  be brief ",
                                       .workspacePath = QString("  /home/me/projects/app  ")}));
    const TobbinWorker w = c->tobbinWorkers().first();
    // The id comes from the clock, which makes it predictable here.
    EXPECT_EQ(w.id, "worker_" + QString::number(clock->nowUtc().microsSinceEpoch()));
    EXPECT_EQ(w.name, "Builder");
    EXPECT_EQ(w.systemPrompt, "be brief");
    EXPECT_EQ(w.agentProvider, TobbinAgentProvider::codex);
    EXPECT_EQ(w.workspacePath, "/home/me/projects/app");
    EXPECT_EQ(w.workspaceLabel, "app");
    EXPECT_FALSE(w.homeDeviceId.has_value());  // no device id source planted
    EXPECT_TRUE(w.enabled);
    EXPECT_EQ(w.updatedAt, clock->nowUtc());
    EXPECT_EQ(storedWorkers(*store), c->tobbinWorkers());
    EXPECT_EQ(workersChanged, 1);
    EXPECT_EQ(notifications, 1);

    // An edit without a path keeps the stored one; the clear flag drops path and label.
    clock->advanceSeconds(5);
    ASSERT_TRUE(c->upsertTobbinWorker({.enabled = false, .id = " " + w.id + " ", .name = "Builder 2"}));
    EXPECT_EQ(c->tobbinWorkers().size(), 1);
    EXPECT_EQ(c->tobbinWorkers()[0].workspacePath, "/home/me/projects/app");
    EXPECT_FALSE(c->tobbinWorkers()[0].enabled);
    // The edit named no provider, and it went from codex to cursorAgent: unlike the path, an
    // omitted provider is not kept.
    EXPECT_EQ(c->tobbinWorkers()[0].agentProvider, TobbinAgentProvider::cursorAgent);
    EXPECT_EQ(c->tobbinWorkers()[0].updatedAt, clock->nowUtc());
    // The clear flag wins over a path passed in the same call.
    ASSERT_TRUE(c->upsertTobbinWorker(
        {.clearWorkspacePath = true, .id = w.id, .name = "Builder 2", .workspacePath = QString("/ignored")}));
    EXPECT_FALSE(c->tobbinWorkers()[0].workspacePath.has_value());
    EXPECT_FALSE(c->tobbinWorkers()[0].workspaceLabel.has_value());
    EXPECT_EQ(c->tobbinWorkerById(" " + w.id)->name, "Builder 2");
    // An id of blanks is empty after trimming and matches no worker.
    EXPECT_FALSE(c->tobbinWorkerById("  ").has_value());
}

// Names may have 1 to 40 characters after trimming and must be unique without regard to case;
// prompts may have up to 4000. A refused edit sets an error key and notifies, but writes nothing.
TEST_F(TobbinWorkers, NameAndPromptRules) {
    start();
    const QString name40(40, QChar(u'名'));
    // Exactly at the limit, and accepted. The limit counts characters and not bytes: these 40 take
    // 120 bytes in UTF-8.
    add(name40);
    add(" Alpha ");
    resetCounts();
    const struct {
        QString name, prompt, key;
    } failures[] = {
        {name40 + "x", "", "workerNameEmptyOrTooLong"},
        {"   ", "", "workerNameEmptyOrTooLong"},
        {"Beta", QString(4001, 'p'), "workerPromptTooLong"},
        {"  ALPHA", "", "workerNameDuplicate"},
        {"alpha", "", "workerNameDuplicate"},
    };
    for (const auto &f : failures) {
        EXPECT_FALSE(c->upsertTobbinWorker({.name = f.name, .systemPrompt = f.prompt}));
        EXPECT_EQ(c->lastErrorKey(), f.key);
    }
    // One notification for each of the five refusals, so that the error can be shown.
    EXPECT_EQ(notifications, 5);
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(workersChanged, 0);
    EXPECT_EQ(c->tobbinWorkers().size(), 2);

    // Renaming a worker to its own name in another case is no duplicate; a 4000-character prompt fits.
    const QString alphaId = c->tobbinWorkers()[1].id;
    EXPECT_TRUE(c->upsertTobbinWorker({.id = alphaId, .name = "ALPHA", .systemPrompt = QString(4000, 'p')}));
    // The accepted edit cleared the error key left by the last refusal.
    EXPECT_FALSE(c->lastErrorKey().has_value());
}

// The device id is read asynchronously, so a new worker is saved at once without a home, and the
// home is filled in by a second save when the id arrives.
TEST_F(TobbinWorkers, ANewWorkerTakesThisDeviceAsItsHomeOnce) {
    start();
    // Holds the provider back until set() is called, which makes the time between the two saves
    // visible.
    ReadySignal gate;
    int asked = 0;
    c->setDeviceIdProvider([&]() -> QCoro::Task<QString> {
        ++asked;
        co_await gate.wait();
        co_return QStringLiteral("device_42");
    });
    const TobbinWorker w = add("W", QString("/w"));
    EXPECT_FALSE(storedWorkers(*store)[0].homeDeviceId.has_value());  // first saved without a home
    EXPECT_EQ(workersChanged, 1);
    // Moves the clock so that the updatedAt check below can tell the second save from the first.
    clock->advanceSeconds(1);
    gate.set();
    ASSERT_TRUE(waitUntil([&] { return c->tobbinWorkers()[0].homeDeviceId.has_value(); }));
    EXPECT_EQ(c->tobbinWorkers()[0].homeDeviceId, "device_42");
    EXPECT_EQ(storedWorkers(*store)[0].homeDeviceId, "device_42");
    EXPECT_EQ(c->tobbinWorkers()[0].updatedAt, clock->nowUtc());
    // Filling in the home counts as an edit too, so whoever listens for edits hears of it.
    EXPECT_EQ(workersChanged, 2);
    EXPECT_EQ(notifications, 2);

    // A home once set stays: an edit neither asks again nor replaces it.
    EXPECT_TRUE(c->upsertTobbinWorker({.id = w.id, .name = "W renamed"}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(c->tobbinWorkers()[0].homeDeviceId, "device_42");
}

// The answer for a deleted worker must be dropped. Saving it would bring the worker back.
TEST_F(TobbinWorkers, ADeleteWhileTheDeviceIdIsReadWins) {
    start();
    ReadySignal gate;
    c->setDeviceIdProvider([&]() -> QCoro::Task<QString> {
        co_await gate.wait();
        co_return QStringLiteral("device_42");
    });
    const TobbinWorker w = add("W");
    ASSERT_TRUE(c->deleteTobbinWorker(w.id));
    // Forgets the signals of the add and the delete, so the zeros below cover only what happens
    // after the id arrives.
    resetCounts();
    gate.set();
    runTask(gate.wait());
    // Lets work queued by the gate run before the checks; otherwise they could pass just because
    // nothing had happened yet.
    QCoreApplication::processEvents();
    EXPECT_TRUE(c->tobbinWorkers().isEmpty());
    EXPECT_EQ(workersChanged, 0);
    EXPECT_EQ(notifications, 0);
}

// The id is trimmed before the search. A blank or unknown id returns false without a signal, and a
// real delete removes the stored worker and its status together.
TEST_F(TobbinWorkers, DeletingAWorker) {
    start();
    const TobbinWorker a = add("A", QString("/a"));
    add("B");
    // Gives the worker a status entry of its own, so the last check would see unavailable if the
    // entry outlived the worker.
    c->updateTobbinWorkerUnavailable(a.id);
    resetCounts();
    EXPECT_FALSE(c->deleteTobbinWorker("  "));
    EXPECT_FALSE(c->deleteTobbinWorker("worker_missing"));
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(c->deleteTobbinWorker(" " + a.id + " "));
    EXPECT_EQ(c->tobbinWorkers().size(), 1);
    EXPECT_EQ(storedWorkers(*store).size(), 1);
    EXPECT_EQ(workersChanged, 1);
    // Its status entry went with it: a worker of that id would start from the presence records.
    EXPECT_EQ(c->statusForWorker(a).kind, TobbinWorkerStatusKind::noHeartbeat);
}

// The older keys are worked out again from the whole list at each save. The first enabled worker
// with a path supplies both. Without one, the path key is removed and the provider comes from the
// first enabled worker.
TEST_F(TobbinWorkers, TheOlderSingleWorkerKeysFollowEverySave) {
    start();
    const TobbinWorker off = add("Off", QString("/off"), false);
    // The only worker has a path but is disabled, so its path is not written.
    EXPECT_FALSE(store->containsKey(Keys::tobbinWorkspacePath));
    EXPECT_EQ(store->getString(Keys::tobbinAgentProvider), "cursorAgent");
    clock->advanceMicros(1);
    ASSERT_TRUE(c->upsertTobbinWorker({.agentProvider = TobbinAgentProvider::codex, .name = "NoPath"}));
    EXPECT_EQ(store->getString(Keys::tobbinAgentProvider), "codex");  // first enabled worker
    clock->advanceMicros(1);
    ASSERT_TRUE(c->upsertTobbinWorker({.name = "On", .workspacePath = QString(" /on ")}));
    EXPECT_EQ(store->getString(Keys::tobbinWorkspacePath), "/on");
    EXPECT_EQ(store->getString(Keys::tobbinAgentProvider), "cursorAgent");  // first enabled one with a path
    // Index 2 is "On", the one enabled worker with a path, so both keys go back to what "NoPath"
    // gives.
    ASSERT_TRUE(c->deleteTobbinWorker(c->tobbinWorkers()[2].id));
    EXPECT_FALSE(store->containsKey(Keys::tobbinWorkspacePath));
    EXPECT_EQ(store->getString(Keys::tobbinAgentProvider), "codex");
    (void)off;
}

// With no worker list stored, the older path and provider keys become one worker, and the new list
// is saved during construction.
TEST_F(TobbinWorkers, LegacySingleWorkerIsMigrated) {
    // The blanks around the path are trimmed but the final backslash stays. The label skips that
    // backslash and gives "work".
    store->setString(Keys::tobbinWorkspacePath, "  C:\\Users\\me\\work\\  ");
    store->setString(Keys::tobbinAgentProvider, "codex");
    start();
    ASSERT_EQ(c->tobbinWorkers().size(), 1);
    const TobbinWorker w = c->tobbinWorkers()[0];
    // A fixed id, unlike that of an added worker, which comes from the clock.
    EXPECT_EQ(w.id, "worker_legacy_default");
    EXPECT_EQ(w.name, "默认 Worker");
    EXPECT_EQ(w.agentProvider, TobbinAgentProvider::codex);
    EXPECT_EQ(w.workspacePath, "C:\\Users\\me\\work\\");
    EXPECT_EQ(w.workspaceLabel, "work");
    EXPECT_FALSE(w.homeDeviceId.has_value());
    EXPECT_TRUE(w.enabled);
    EXPECT_EQ(w.updatedAt, clock->nowUtc());
    EXPECT_EQ(storedWorkers(*store), c->tobbinWorkers());

    // Only the exact text "codex" selects codex. Another case, another word or an empty string
    // falls back to cursorAgent.
    for (const QString &provider : {QString("Codex"), QString("cursor"), QString("")}) {
        auto s = PreferenceStore::inMemory();
        s->setString(Keys::tobbinWorkspacePath, "/w");
        s->setString(Keys::tobbinAgentProvider, provider);
        TobbinWorkersController other(s, clock);
        ASSERT_EQ(other.tobbinWorkers().size(), 1);
        EXPECT_EQ(other.tobbinWorkers()[0].agentProvider, TobbinAgentProvider::cursorAgent) << provider.toStdString();
    }
}

// A stored list takes the place of the migration: the result is worker_1 alone, with no
// worker_legacy_default beside it.
TEST_F(TobbinWorkers, StoredWorkersAndTheirName) {
    TobbinWorker w;
    w.id = "worker_1";
    w.name = "One";
    w.workspacePath = "/one";
    w.updatedAt = clock->nowUtc();
    store->setString(Keys::tobbinWorkers, QString::fromUtf8(encodeTobbinWorkerList({w})));
    store->setString(Keys::tobbinWorkspacePath, "/legacy");  // ignored while workers are stored
    start();
    EXPECT_EQ(c->tobbinWorkers(), QList<TobbinWorker>{w});
    EXPECT_TRUE(c->hasConfiguredTobbinWorker());
}

// A list that cannot be parsed loads as empty, and its text is copied to another key first, so
// that the next save cannot destroy it.
TEST_F(TobbinWorkers, UnreadableStoredWorkersAreKeptAside) {
    store->setString(Keys::tobbinWorkers, "{oops");
    store->setString(Keys::tobbinWorkspacePath, "/legacy");
    start();
    // The older path key is set as well, yet no worker is made from it: an unreadable list still
    // counts as stored.
    EXPECT_TRUE(c->tobbinWorkers().isEmpty());
    auto asideValue = [&]() -> std::optional<QString> {
        for (const QString &k : store->keys()) {
            if (k.startsWith(unreadableValuePrefix(Keys::tobbinWorkers))) return store->getString(k);
        }
        return std::nullopt;
    };
    EXPECT_EQ(asideValue(), "{oops");
    add("Fresh");  // overwrites the key; the copy stays
    EXPECT_EQ(asideValue(), "{oops");
}

// The number 3 and the object whose enabled is a string are skipped. The first element has just an
// id and a name, and that is enough for it to load.
TEST_F(TobbinWorkers, WorkerElementsThatCannotBeReadAreSkippedAndKept) {
    store->setString(Keys::tobbinWorkers, R"([{"id":"a","name":"A"},3,{"id":"b","enabled":"yes"}])");
    start();
    ASSERT_EQ(c->tobbinWorkers().size(), 1);
    EXPECT_EQ(c->tobbinWorkers()[0].id, "a");
    bool kept = false;
    for (const QString &k : store->keys()) kept |= k.startsWith(unreadableValuePrefix(Keys::tobbinWorkers));
    EXPECT_TRUE(kept);
}

// Covers lists that arrive from outside and are not edited here. They are stored and announced
// with changed but not with tobbinWorkersEdited, so a synced list does not start another sync.
TEST_F(TobbinWorkers, SyncedAndPerAccountLists) {
    start();
    const TobbinWorker a = add("A", QString("/a"));
    resetCounts();
    TobbinWorker sameButNewer = a;
    // Only the timestamp differs, and that alone does not count as a change.
    sameButNewer.updatedAt = a.updatedAt.addMicros(1000000);
    c->replaceTobbinWorkers({sameButNewer});
    EXPECT_EQ(writes(), 0u);
    EXPECT_EQ(notifications, 0);

    TobbinWorker renamed = a;
    renamed.name = "A2";
    c->replaceTobbinWorkers({renamed});
    EXPECT_EQ(c->tobbinWorkers()[0].name, "A2");
    EXPECT_EQ(storedWorkers(*store)[0].name, "A2");
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(workersChanged, 0);  // synced lists are not pushed back

    // Sets up a status and a presence record, so there is something for the account switch to
    // drop.
    c->updateTobbinWorkerSnapshot(a.id, snapshotAgo(1));
    c->updateTobbinWorkerPresenceRecords({TobbinWorkerPresenceRecord{}}, clock->now());
    resetCounts();
    c->replaceTobbinWorkersForAccountSwitch(c->tobbinWorkers());  // same list: statuses still go
    EXPECT_EQ(notifications, 1);
    // The list is unchanged and needs no write; the notification above is for the dropped
    // statuses.
    EXPECT_EQ(writes(), 0u);
    EXPECT_TRUE(c->tobbinWorkerPresenceRecords().isEmpty());
    EXPECT_EQ(c->statusForWorker(a).kind, TobbinWorkerStatusKind::noHeartbeat);
    c->replaceTobbinWorkersForAccountSwitch({});
    EXPECT_TRUE(c->tobbinWorkers().isEmpty());
    EXPECT_EQ(storedWorkers(*store).size(), 0);
    EXPECT_EQ(workersChanged, 0);
}

// The lists narrow step by step: enabled workers, then those that also have a path here, then
// those that are online as well.
TEST_F(TobbinWorkers, StatusAndDerivedLists) {
    start();
    const TobbinWorker local = add("Local", QString("/local"));
    add("Remote");
    const TobbinWorker disabled = add("Off", QString("/off"), false);
    // Local and Remote; the worker named "Off" was added as disabled.
    EXPECT_EQ(c->enabledTobbinWorkers().size(), 2);
    ASSERT_EQ(c->localRunnableTobbinWorkers().size(), 1);
    EXPECT_EQ(c->localRunnableTobbinWorkers()[0].id, local.id);
    EXPECT_TRUE(c->availableTobbinWorkers().isEmpty());

    // Nothing known: offline without a heartbeat.
    const auto unknown = c->statusForWorker(local);
    EXPECT_EQ(unknown.presence, TobbinWorkerPresence::offline);
    EXPECT_EQ(unknown.kind, TobbinWorkerStatusKind::noHeartbeat);

    resetCounts();
    c->updateTobbinWorkerSnapshot(local.id, snapshotAgo(3, {"t1", "t2"}));
    // The disabled worker gets a fresh heartbeat as well, so its absence from the available list
    // can only come from the enabled flag.
    c->updateTobbinWorkerSnapshot(disabled.id, snapshotAgo(3));
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(c->statusForWorker(local).presence, TobbinWorkerPresence::onlineRunning);
    EXPECT_EQ(c->statusForWorker(local).count, 2);
    EXPECT_EQ(c->onlineLocalTobbinWorkers().size(), 1);
    ASSERT_EQ(c->availableTobbinWorkers().size(), 1);  // the disabled worker never counts
    EXPECT_EQ(c->availableTobbinWorkers()[0].id, local.id);

    // An unavailable mailbox overrides the fresh snapshot from just before, and the worker goes
    // offline at once.
    c->updateTobbinWorkerUnavailable(local.id);
    EXPECT_EQ(c->statusForWorker(local).kind, TobbinWorkerStatusKind::unavailable);
    EXPECT_EQ(c->statusForWorker(local).presence, TobbinWorkerPresence::offline);
    EXPECT_TRUE(c->availableTobbinWorkers().isEmpty());

    resetCounts();
    c->setCheckingTobbinStatus(true, local.id);
    // Repeats the state already set, so it sends no second notification.
    c->setCheckingTobbinStatus(true, local.id);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(c->checkingTobbinWorkerId(), local.id);
    c->setCheckingTobbinStatus(false, local.id);
    EXPECT_FALSE(c->checkingTobbinStatus());
    // The worker id is cleared together with the flag.
    EXPECT_FALSE(c->checkingTobbinWorkerId().has_value());
    EXPECT_EQ(notifications, 2);
}

// A record without a worker id can be matched only while there is a single worker. With two it
// could mean either, so it counts for neither.
TEST_F(TobbinWorkers, PresenceRecordsWithoutAWorkerIdCountForTheOnlyWorker) {
    start();
    const TobbinWorker only = add("Only");
    TobbinWorkerPresenceRecord record;
    record.deviceId = "device_9";
    // Five seconds old, recent enough to count as online.
    record.heartbeatAt = clock->nowUtc().addMicros(-5 * 1000000LL);
    record.presence = TobbinWorkerPresence::onlineIdle;
    c->updateTobbinWorkerPresenceRecords({record}, clock->now());
    EXPECT_TRUE(c->statusForWorker(only).isOnline(*clock));
    EXPECT_EQ(c->availableTobbinWorkers().size(), 1);

    add("Second");
    EXPECT_FALSE(c->statusForWorker(only).isOnline(*clock));
}

// The refresh reads the mailboxes of enabled workers with a path and returns after the probe
// timeout at the latest, even if some reads are still going on. A failed read marks its worker
// unavailable, and an unfinished one leaves the earlier status in place.
TEST_F(TobbinWorkers, RefreshProbesLocalWorkersWithinTheBound) {
    start();
    auto reader = std::make_shared<FakeMailboxReader>();
    c->setMailboxReader(reader);
    EXPECT_EQ(c->workerStatusProbeTimeout(), 2000ms);
    c->setWorkerStatusProbeTimeout(60ms);

    const TobbinWorker slow = add("Slow", QString("/slow"));
    // The blanks around the path are trimmed when the worker is saved, so the reader is asked for
    // "/gone".
    const TobbinWorker gone = add("Gone", QString(" /gone "));
    const TobbinWorker fine = add("Fine", QString("/fine"));
    add("Elsewhere");                              // no path here: not probed
    add("Disabled", QString("/disabled"), false);  // not probed
    // Far longer than the 60 ms bound, so this read is certain to be unfinished when the refresh
    // returns.
    reader->delays.insert("/slow", 700ms);
    reader->snapshots.insert("/slow", snapshotAgo(2, {"t"}));
    reader->failing.insert("/gone");
    reader->snapshots.insert("/fine", snapshotAgo(1, {}, {"i"}));
    // Differs from the running status that the late snapshot will bring, so the test can tell a
    // kept status from a new one.
    c->updateTobbinWorkerUnavailable(slow.id);  // its earlier status

    QElapsedTimer timer;
    timer.start();
    runTask(c->refreshLocalWorkerStatuses());
    const auto elapsed = timer.elapsed();
    // A little under the 60 ms bound to allow for timer precision. It shows that the refresh did
    // give the slow read its time.
    EXPECT_GE(elapsed, 50);
    EXPECT_LT(elapsed, 600);  // did not wait for the slow workspace
    // In list order, and with all three started: the slow first worker does not hold back the
    // others.
    EXPECT_EQ(reader->calls, (QStringList{"/slow|" + slow.id, "/gone|" + gone.id, "/fine|" + fine.id}));
    EXPECT_EQ(c->statusForWorker(slow).kind, TobbinWorkerStatusKind::unavailable);  // kept
    EXPECT_EQ(c->statusForWorker(gone).kind, TobbinWorkerStatusKind::unavailable);
    // A fresh heartbeat with one inbox task and none running means that work is waiting.
    EXPECT_EQ(c->statusForWorker(fine).kind, TobbinWorkerStatusKind::inboxWaiting);

    // The slow read still lands when it finishes.
    ASSERT_TRUE(waitUntil([&] { return reader->finished == 3; }, 2000));
    EXPECT_EQ(c->statusForWorker(slow).presence, TobbinWorkerPresence::onlineRunning);
}

// A failure within the bound marks a worker unavailable, but this one comes at about 100 ms
// against a bound of 30 ms and must leave the earlier status alone.
TEST_F(TobbinWorkers, ALateFailureAfterTheBoundChangesNothing) {
    start();
    auto reader = std::make_shared<FakeMailboxReader>();
    c->setMailboxReader(reader);
    c->setWorkerStatusProbeTimeout(30ms);
    const TobbinWorker w = add("W", QString("/w"));
    reader->delays.insert("/w", 100ms);
    reader->failing.insert("/w");
    c->updateTobbinWorkerSnapshot(w.id, snapshotAgo(1));
    runTask(c->refreshLocalWorkerStatuses());
    ASSERT_TRUE(waitUntil([&] { return reader->finished == 1; }, 2000));
    // The reader counts itself finished before it throws, so anything still queued for the failure
    // gets a chance to run before the check.
    QCoreApplication::processEvents();
    // Still the status from the snapshot set by hand, which was one second old and had no tasks.
    EXPECT_EQ(c->statusForWorker(w).kind, TobbinWorkerStatusKind::idle);
}

// Destroys the controller while a refresh is waiting for a mailbox. The refresh must notice this
// and end normally without touching the controller again.
TEST_F(TobbinWorkers, RefreshSurvivesTheControllerGoingAway) {
    start();
    auto reader = std::make_shared<FakeMailboxReader>();
    c->setMailboxReader(reader);
    // Longer than the 50 ms read, so the read ends first and its result arrives after the
    // controller has gone.
    c->setWorkerStatusProbeTimeout(500ms);
    add("W", QString("/w"));
    reader->delays.insert("/w", 50ms);
    auto refresh = c->refreshLocalWorkerStatuses();
    c.reset();
    ASSERT_TRUE(waitUntil([&] { return reader->finished == 1; }, 2000));
    // The task is owned by the test and not by the controller, so it can still be awaited to its
    // end.
    runTask(std::move(refresh));
}

// A null store is allowed: the list starts empty, and edits succeed without being saved anywhere.
TEST_F(TobbinWorkers, WithoutAPreferenceStoreWorkersAreHeldInMemory) {
    TobbinWorkersController workers(nullptr, clock);
    EXPECT_TRUE(workers.tobbinWorkers().isEmpty());
    EXPECT_TRUE(workers.upsertTobbinWorker({.name = "W"}));
    EXPECT_EQ(workers.tobbinWorkers().size(), 1);
}

}  // namespace tobbin_workers_controller_test
