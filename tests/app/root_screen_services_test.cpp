#include "app/root_fixture.h"
#include "app/root_screen_services.h"

#include "application/state/cold_archive_controller.h"
#include "core/app_error.h"
#include "data/backup/app_data_backup_service.h"
#include "data/backup/backup_file_dialogs.h"
#include "domain/todo/todo_library.h"
#include "l10n/app_localizations.h"

#include <QtCore/QFile>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Save and open dialogs that answer with a file in the test's folder.
class FolderDialogs final : public BackupFileDialogs {
public:
    QString path;
    QCoro::Task<std::optional<QString>> chooseSaveFile(const QString &, const QString &, const QString &) override {
        const QString chosen = path;
        co_return chosen;
    }
    QCoro::Task<std::optional<OpenedFile>> chooseOpenFile(const QString &, const QString &) override {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
        co_return OpenedFile{path, file.readAll()};
    }
};

class RootServices : public RootFixture {
protected:
    void SetUp() override {
        RootFixture::SetUp();
        start();
        dialogs->path = dir.filePath(u"backup"_s);
        services = std::make_unique<RootScreenServices>(*root, std::make_shared<AppDataBackupService>(dialogs, clock));
    }
    void TearDown() override {
        services.reset();
        RootFixture::TearDown();
    }
    QString listId(const QString &name) {
        for (const TodoCategory &list : settings()->categories())
            if (list.name == name) return list.id;
        return {};
    }

    std::shared_ptr<FolderDialogs> dialogs = std::make_shared<FolderDialogs>();
    std::unique_ptr<RootScreenServices> services;
};

TodoLibraryItem libraryItem(const QString &tags) {
    TodoLibraryItem item;
    item.title = u"Write the weekly report"_s;
    item.note = tags;
    return item;
}

}  // namespace

TEST_F(RootServices, LibraryListsArePendingUntilTheEditorSaves) {
    ASSERT_TRUE(settings()->saveCategory(u"work"_s, u"工作"_s, u""_s));
    const int listsBefore = static_cast<int>(settings()->categories().size());
    TodoLibraryProfession profession;
    profession.name = u"程序员"_s;
    profession.iconId = u"code"_s;

    const auto proposal = RootScreenServices::proposeListsForLibraryItem(settings()->categories(), profession,
                                                                         libraryItem(u"工作、学习，工作"_s));
    ASSERT_EQ(proposal.ids.size(), 2);
    EXPECT_EQ(proposal.ids[0], listId(u"工作"_s));
    EXPECT_EQ(proposal.ids[1], u"pending_todo_cat:学习"_s);
    // Proposing (and cancelling the editor) creates nothing.
    EXPECT_EQ(settings()->categories().size(), listsBefore);
    // An item without tags goes to the profession's list.
    EXPECT_EQ(RootScreenServices::proposeListsForLibraryItem(settings()->categories(), profession, libraryItem({})).ids,
              QStringList{u"pending_todo_cat:程序员"_s});

    // Saving with the pending list creates it once, with the profession's icon.
    const QStringList resolved = services->ensureSelectedCategoryIds(proposal.ids, proposal.categories);
    EXPECT_EQ(resolved, (QStringList{listId(u"工作"_s), listId(u"学习"_s)}));
    EXPECT_EQ(settings()->categories().size(), listsBefore + 1);
    EXPECT_EQ(settings()->categories().last().iconId, u"code"_s);
    EXPECT_EQ(services->ensureSelectedCategoryIds(proposal.ids, proposal.categories), resolved);
    EXPECT_EQ(settings()->categories().size(), listsBefore + 1);

    Todo saved;
    saved.categoryId = resolved[0];
    saved.categoryIds = resolved;
    EXPECT_EQ(RootScreenServices::addedToText(AppLocalizations::chinese(), saved, settings()->categories(), u"x"_s),
              u"已加入「工作」「学习」"_s);
    saved.categoryId = u"gone"_s;
    saved.categoryIds = {u"gone"_s};
    EXPECT_EQ(
        RootScreenServices::addedToText(AppLocalizations::english(), saved, settings()->categories(), u"程序员"_s),
        u"Added to 程序员"_s);
}

TEST_F(RootServices, AListThatCannotBeMadeIsReportedNotHandedOut) {
    const TodoCategory tooLong{.id = u"pending_todo_cat:x"_s, .name = QString(21, u'长')};
    const int before = static_cast<int>(settings()->categories().size());
    EXPECT_EQ(appErrorOf([&] { services->ensureSelectedCategoryIds({tooLong.id}, {tooLong}); }),
              AppErrorCode::categoryNameInvalid);
    EXPECT_EQ(settings()->categories().size(), before);
    // Ids that are not pending pass through untouched.
    EXPECT_EQ(services->ensureSelectedCategoryIds({u"todo_cat_work"_s}, {}), QStringList{u"todo_cat_work"_s});
}

TEST_F(RootServices, ExportThenImportRoundTripsTodosListsAndSettings) {
    ASSERT_TRUE(settings()->saveCategory(u"work"_s, u"Garden"_s, u"outside"_s));
    const auto kept = todos()->create({.title = u"Water the roses"_s, .categoryId = listId(u"Garden"_s)});
    const auto gone = todos()->create({.title = u"Deleted"_s});
    todos()->deleteTodo(*gone);
    settings()->setReduceMotion(true);
    settings()->setFontScale(1.2);
    settings()->setSyncIntervalMinutes(15);
    settle();
    const auto path = runTask(services->exportAppData());
    const QString expected = dialogs->path + u".json"_s;
    ASSERT_EQ(path, expected);
    dialogs->path = *path;

    // Another installation.
    stop();
    prefs = PreferenceStore::inMemory();
    start();
    services = std::make_unique<RootScreenServices>(*root, std::make_shared<AppDataBackupService>(dialogs, clock));
    const auto count = runTask(services->importAppData());
    ASSERT_EQ(count, 2);
    ASSERT_TRUE(todos()->todoById(kept->id));
    EXPECT_EQ(todos()->todoById(kept->id)->title, u"Water the roses"_s);
    EXPECT_TRUE(todos()->todoById(gone->id)->isDeleted());
    EXPECT_EQ(todos()->todoById(kept->id)->categoryId, listId(u"Garden"_s));
    EXPECT_FALSE(listId(u"Garden"_s).isEmpty());
    EXPECT_TRUE(settings()->reduceMotion());
    EXPECT_DOUBLE_EQ(settings()->fontScale(), 1.2);
    EXPECT_EQ(settings()->syncIntervalMinutes(), 15);
    // Exporting right after the import writes the merged todos, tombstones included.
    EXPECT_EQ(services->currentBackup().todos.size(), 2);

    // Cancelled dialogs change nothing.
    dialogs->path = dir.filePath(u"missing.json"_s);
    EXPECT_EQ(runTask(services->importAppData()), std::nullopt);
}

TEST_F(RootServices, ImportWhileSignedInQueuesEveryTodoAndSyncsThreeSecondsLater) {
    signIn();
    AppDataBackup backup;
    for (int i = 0; i < 3; ++i) {
        Todo t;
        t.id = u"17000000000000%1"_s.arg(i, 2, 10, QLatin1Char('0'));
        t.title = u"Imported %1"_s.arg(i);
        t.createdAt = t.updatedAt = Instant::fromUtcFields(2025, 3, 1);
        backup.todos.append(t);
    }
    EXPECT_EQ(runTask(services->applyBackup(backup)), 3);
    settle();
    EXPECT_EQ(runTask(root->syncStore()->readOutbox()).size(), 3);
    EXPECT_EQ(passes, 0);
    timers->advance(3s);
    ASSERT_TRUE(waitUntil([&] { return passes == 1 && !root->isSyncing(); }));
    EXPECT_EQ(emulator.rows(u"sync_records"_s).size(), 3);
}

TEST_F(RootServices, ColdArchiveRestoreAndLocalDelete) {
    Todo a;
    a.id = u"1700000000000001"_s;
    a.title = u"Archived"_s;
    a.createdAt = a.updatedAt = Instant::fromUtcFields(2025, 1, 1);
    Todo b = a;
    b.id = u"1700000000000002"_s;
    runTask(root->ensureColdArchiveOwner());
    runTask(root->coldArchiveController()->upsertAll({a, b}));
    runTask(services->restoreColdArchivedTodo(a.id));
    EXPECT_FALSE(root->coldArchiveController()->archivedIds().contains(a.id));
    EXPECT_EQ(titles(), QStringList{u"Archived"_s});
    runTask(services->deleteColdArchivedTodo(b.id));
    EXPECT_FALSE(root->coldArchiveController()->archivedIds().contains(b.id));
    EXPECT_FALSE(todos()->todoById(b.id));
}

TEST_F(RootServices, PinnedWidgetLeavesPrivateListsOut) {
    ASSERT_TRUE(settings()->saveCategory(u"work"_s, u"Open"_s, u""_s));
    ASSERT_TRUE(
        settings()->saveCategory(u"lock"_s, u"Secret"_s, u""_s, {.passwordHash = hashCategoryPassword(u"1234"_s)}));
    todos()->create({.title = u"Visible"_s, .categoryId = listId(u"Open"_s), .backgroundColorId = u"5"_s});
    todos()->create({.title = u"Hidden"_s, .categoryId = listId(u"Secret"_s), .backgroundColorId = u"5"_s});
    todos()->create({.title = u"Half hidden"_s,
                     .categoryId = listId(u"Open"_s),
                     .categoryIds = {listId(u"Open"_s), listId(u"Secret"_s)},
                     .backgroundColorId = u"5"_s});
    const AppLocalizations &en = AppLocalizations::english();
    const auto titles = [](const PinnedWidgetPublication &p) {
        QStringList out;
        for (const auto &item : p.items) out << item.title;
        return out;
    };

    EXPECT_EQ(services->pinnedWidgetContent(en).title, std::nullopt);
    settings()->setPinnedListId(u"smart_list:important"_s);
    auto important = services->pinnedWidgetContent(en);
    EXPECT_EQ(important.title, u"Important"_s);
    EXPECT_EQ(titles(important), QStringList{u"Visible"_s});
    EXPECT_EQ(important.totalCount, 1);

    // A private list cannot be pinned, and one that turns private after pinning is not shown.
    EXPECT_FALSE(settings()->setPinnedListId(listId(u"Secret"_s)));
    ASSERT_TRUE(settings()->setPinnedListId(listId(u"Open"_s)));
    ASSERT_TRUE(
        settings()->saveCategory(u"work"_s, u"Open"_s, u""_s,
                                 {.previousId = listId(u"Open"_s), .passwordHash = hashCategoryPassword(u"1234"_s)}));
    const auto secret = services->pinnedWidgetContent(en);
    EXPECT_EQ(secret.listId, std::nullopt);
    EXPECT_EQ(secret.title, std::nullopt);
    EXPECT_TRUE(secret.items.isEmpty());

    EXPECT_EQ(services->pinnedWidgetContent(en).texts.appName, en.aboutAppName());

    // The sign-in prompt after the tutorial: sync is set up here and nobody is signed in.
    EXPECT_TRUE(services->shouldPromptSignInAfterOnboarding());
    signIn();
    EXPECT_FALSE(services->shouldPromptSignInAfterOnboarding());
}
