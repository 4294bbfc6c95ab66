#include "app/root_fixture.h"

#include "application/state/cold_archive_controller.h"
#include "data/backup/app_data_backup.h"
#include "data/backup/backup_file_dialogs.h"
#include "application/state/screen_services.h"

#include <QtCore/QFile>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// Answers both dialogs from `path` as it stands at the moment of the call, so a test can redirect
// a running root. An empty optional plays the user cancelling.
class FileDialogsAt final : public BackupFileDialogs {
public:
    std::optional<QString> path;
    QCoro::Task<std::optional<QString>> chooseSaveFile(const QString &, const QString &, const QString &) override {
        co_return path;
    }
    QCoro::Task<std::optional<OpenedFile>> chooseOpenFile(const QString &, const QString &) override {
        if (!path) co_return std::nullopt;
        QFile file(*path);
        // An existing path that cannot be read must surface as an error; returning nullopt here
        // would look like a cancelled dialog.
        if (!file.open(QIODevice::ReadOnly)) throw StateError(u"cannot read"_s);
        co_return OpenedFile{*path, file.readAll()};
    }
};

class RootBackup : public RootFixture {
protected:
    // Builds the root by hand because the dialogs have to be in the services before construction.
    // It can run again after `stop()`, and the new root then shares the same `dialogs` object.
    // `passes` is not reset here.
    void startWithDialogs() {
        AppRootServices s = services();
        s.backupDialogs = dialogs;
        root = std::make_unique<QuillmereAppState>(s);
        QObject::connect(root.get(), &QuillmereAppState::syncPassEnded, [this] { ++passes; });
        ASSERT_TRUE(waitUntil([&] { return root->backendsReadyOnce() && account()->authResolved(); }));
        settle();
    }
    // Gives the id of the first list with that name, or an empty string when there is none. Two
    // failed lookups compare equal, so a test comparing ids should also check that one is not
    // empty.
    QString listId(const QString &name) {
        for (const TodoCategory &list : lists()->categories())
            if (list.name == name) return list.id;
        return {};
    }
    // Writes the backup where the open dialog answers.
    void offerBackup(const AppDataBackup &backup, const QString &name) {
        // The path is set before the write, and the local `QFile` closes on return, so the bytes
        // are on disk by the time an import opens the file.
        dialogs->path = dir.filePath(name);
        QFile out(*dialogs->path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(backup.toJsonBytes());
    }
    std::shared_ptr<FileDialogsAt> dialogs = std::make_shared<FileDialogsAt>();
};

}  // namespace

TEST_F(RootBackup, ARefusedFileChangesNothing) {
    startWithDialogs();
    ASSERT_TRUE(todos()->create(TodoDraft{.title = u"Keep me"_s}));
    ASSERT_TRUE(lists()->saveCategory(u"list_alt"_s, u"Mine"_s, {}));
    const QString file = dir.filePath(u"new.json"_s);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Carries a version above the accepted one and a list named "Theirs". Had the import applied
    // lists before checking the version, that name would show up in the last check on the lists.
    out.write(R"({"format":"quillmere.backup","version":2,"todos":[],"categories":[{"id":"x","name":"Theirs"}]})");
    out.close();
    dialogs->path = file;
    // Caught by hand, since the message has to be compared and not just the exception's type.
    try {
        runTask(root->importAppData());
        FAIL() << "a newer backup was taken";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), AppDataBackup::kTooNewMessage);
    }
    EXPECT_EQ(titles(), QStringList{u"Keep me"_s});
    EXPECT_EQ(lists()->categories().constLast().name, u"Mine"_s);

    // With no path both dialogs count as cancelled, and each task ends with nullopt instead of an
    // error.
    dialogs->path.reset();
    EXPECT_EQ(runTask(root->exportAppData()), std::nullopt);
    EXPECT_EQ(runTask(root->importAppData()), std::nullopt);
}

TEST_F(RootBackup, ImportWhileSignedInSendsEveryTodoUp) {
    startWithDialogs();
    signIn();
    dialogs->path = dir.filePath(u"b.json"_s);
    AppDataBackup backup;
    backup.exportedAt = clock->nowUtc();
    Todo a;
    a.id = u"imp1"_s;
    a.title = u"From the backup"_s;
    a.createdAt = a.updatedAt = clock->nowUtc();
    backup.todos = {a};
    QFile out(*dialogs->path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(backup.toJsonBytes());
    // Closing flushes the buffered bytes; the import opens the same path through another `QFile`
    // and could otherwise read a short file.
    out.close();
    EXPECT_EQ(runTask(root->importAppData()), std::optional(1));
    EXPECT_TRUE(root->isDebouncedSyncPending());
    syncNow();
    bool uploaded = false;
    for (const QJsonObject &row : emulator.rows(u"sync_records"_s))
        uploaded |= row.value(u"record_id"_s).toString() == u"imp1"_s;
    EXPECT_TRUE(uploaded);
}

TEST_F(RootBackup, ExportThenImportRoundTripsTodosListsAndSettings) {
    startWithDialogs();
    ASSERT_TRUE(lists()->saveCategory(u"work"_s, u"Garden"_s, u"outside"_s));
    const auto kept = todos()->create({.title = u"Water the roses"_s, .categoryId = listId(u"Garden"_s)});
    const auto gone = todos()->create({.title = u"Deleted"_s});
    todos()->deleteTodo(*gone);
    settings()->setReduceMotion(true);
    settings()->setFontScale(1.2);
    settings()->setSyncIntervalMinutes(15);
    // Saved custom seeds go along even while a preset is in force.
    AppPaletteSeeds seeds = AppPaletteSeeds::defaults();
    seeds.accent = AppColor::fromArgb32(0xff336699);
    settings()->applyCustomPalette(seeds);
    settings()->setColorSchemeId(AppColorSchemeId::douban);
    settle();
    // The name has no extension on purpose: the export adds ".json" and returns the path it really
    // wrote, which the dialog must then offer for the import.
    dialogs->path = dir.filePath(u"backup"_s);
    const QString expected = *dialogs->path + u".json"_s;
    const auto path = runTask(root->exportAppData());
    ASSERT_EQ(path, expected);
    dialogs->path = *path;

    // Another installation.
    stop();
    // A new empty store stands in for the other installation. Whatever the checks below find can
    // then have come from the backup file alone.
    prefs = PreferenceStore::inMemory();
    startWithDialogs();
    const auto count = runTask(root->importAppData());
    ASSERT_EQ(count, 2);
    ASSERT_TRUE(todos()->todoById(kept->id));
    EXPECT_EQ(todos()->todoById(kept->id)->title, u"Water the roses"_s);
    EXPECT_TRUE(todos()->todoById(gone->id)->isDeleted());
    EXPECT_EQ(todos()->todoById(kept->id)->categoryId, listId(u"Garden"_s));
    // Keeps the comparison above honest: if the list were missing, an empty id on both sides would
    // also match.
    EXPECT_FALSE(listId(u"Garden"_s).isEmpty());
    EXPECT_TRUE(settings()->reduceMotion());
    EXPECT_DOUBLE_EQ(settings()->fontScale(), 1.2);
    EXPECT_EQ(settings()->syncIntervalMinutes(), 15);
    EXPECT_TRUE(settings()->hasCustomPalette());
    EXPECT_EQ(settings()->customPalette(), seeds);
    // Exporting right after the import writes the merged todos, tombstones included.
    dialogs->path = dir.filePath(u"again.json"_s);
    const auto againPath = runTask(root->exportAppData());
    ASSERT_TRUE(againPath);
    QFile again(*againPath);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(AppDataBackup::fromFileBytes(again.readAll(), clock->nowUtc()).todos.size(), 2);

    // Cancelled dialogs change nothing.
    dialogs->path.reset();
    EXPECT_EQ(runTask(root->importAppData()), std::nullopt);
    EXPECT_EQ(todos()->todoCount(), 2);
}

TEST_F(RootBackup, ImportWhileSignedInQueuesEveryTodoAndSyncsThreeSecondsLater) {
    startWithDialogs();
    signIn();
    AppDataBackup backup;
    backup.exportedAt = clock->nowUtc();
    for (int i = 0; i < 3; ++i) {
        Todo t;
        // The index is padded to two digits, so the three ids end in 00, 01 and 02 and stay
        // distinct.
        t.id = u"17000000000000%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        t.title = u"Imported %1"_s.arg(i);
        t.createdAt = t.updatedAt = Instant::fromUtcFields(2025, 3, 1);
        backup.todos.append(t);
    }
    offerBackup(backup, u"three.json"_s);
    EXPECT_EQ(runTask(root->importAppData()), 3);
    settle();
    // All three wait in the outbox with no pass run yet, which shows that the import queues first
    // and leaves the sending to the debounce.
    EXPECT_EQ(runTask(root->syncStore()->readOutbox()).size(), 3);
    EXPECT_EQ(passes, 0);
    timers->advance(3s);
    ASSERT_TRUE(waitUntil([&] { return passes == 1 && !root->isSyncing(); }));
    EXPECT_EQ(emulator.rows(u"sync_records"_s).size(), 3);
}

TEST_F(RootBackup, ColdArchiveRestoreAndLocalDelete) {
    startWithDialogs();
    Todo a;
    a.id = u"1700000000000001"_s;
    a.title = u"Archived"_s;
    a.createdAt = a.updatedAt = Instant::fromUtcFields(2025, 1, 1);
    Todo b = a;
    b.id = u"1700000000000002"_s;
    // The archive has to belong to the current owner before anything is put into it.
    runTask(root->ensureColdArchiveOwner());
    runTask(root->coldArchiveController()->upsertAll({a, b}));
    runTask(root->screenServices()->restoreArchived(a));
    EXPECT_FALSE(root->coldArchiveController()->archivedIds().contains(a.id));
    EXPECT_EQ(titles(), QStringList{u"Archived"_s});
    runTask(root->screenServices()->deleteArchived(b));
    EXPECT_FALSE(root->coldArchiveController()->archivedIds().contains(b.id));
    EXPECT_FALSE(todos()->todoById(b.id));
}

// Restored while automatic archiving is on, a todo completed a month ago stays a week before the
// sweep takes it again.
TEST_F(RootBackup, ARestoredTodoOutlastsTheNextSweepsForAWeek) {
    startWithDialogs();
    ASSERT_TRUE(settings()->autoColdArchiveEnabled());
    Todo done;
    done.id = u"1700000000000003"_s;
    done.title = u"Done long ago"_s;
    done.status = TodoStatus::archived;
    done.createdAt = clock->now().addSeconds(-40 * 24 * 3600);
    done.firstCompletedAt = done.updatedAt = clock->now().addSeconds(-30 * 24 * 3600);
    done.archivedAt = clock->now().addSeconds(-20 * 24 * 3600);
    runTask(root->ensureColdArchiveOwner());
    runTask(root->coldArchiveController()->upsertAll({done}));
    runTask(root->screenServices()->restoreArchived(done));
    runTask(root->runColdArchiveSweep());
    EXPECT_EQ(titles(), QStringList{u"Done long ago"_s});
    // The completion time survives the restore, so the week's stay cannot have been won by
    // rewriting it.
    EXPECT_EQ(todos()->todos().constFirst().firstCompletedAt, done.firstCompletedAt);
    clock->advanceSeconds(7 * 24 * 3600);
    runTask(root->runColdArchiveSweep());
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return root->coldArchiveController()->archivedTodos().size() == 1; }));
}
