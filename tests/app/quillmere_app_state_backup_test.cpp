#include "app/root_fixture.h"

#include "data/backup/app_data_backup.h"
#include "data/backup/backup_file_dialogs.h"

#include <QtCore/QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

class FileDialogsAt final : public BackupFileDialogs {
public:
    std::optional<QString> path;
    QCoro::Task<std::optional<QString>> chooseSaveFile(const QString &, const QString &, const QString &) override {
        co_return path;
    }
    QCoro::Task<std::optional<OpenedFile>> chooseOpenFile(const QString &, const QString &) override {
        if (!path) co_return std::nullopt;
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) throw StateError(u"cannot read"_s);
        co_return OpenedFile{*path, file.readAll()};
    }
};

class RootBackup : public RootFixture {
protected:
    void startWithDialogs() {
        AppRootServices s = services();
        s.backupDialogs = dialogs;
        root = std::make_unique<QuillmereAppState>(s);
        QObject::connect(root.get(), &QuillmereAppState::syncPassEnded, [this] { ++passes; });
        ASSERT_TRUE(waitUntil([&] { return root->backendsReadyOnce() && settings()->authResolved(); }));
        settle();
    }
    std::shared_ptr<FileDialogsAt> dialogs = std::make_shared<FileDialogsAt>();
};

}  // namespace

TEST_F(RootBackup, ARefusedFileChangesNothing) {
    startWithDialogs();
    ASSERT_TRUE(todos()->create(TodoDraft{.title = u"Keep me"_s}));
    ASSERT_TRUE(settings()->saveCategory(u"list_alt"_s, u"Mine"_s, {}));
    const QString file = dir.filePath(u"new.json"_s);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"format":"quillmere.backup","version":2,"todos":[],"categories":[{"id":"x","name":"Theirs"}]})");
    out.close();
    dialogs->path = file;
    try {
        runTask(root->importAppData());
        FAIL() << "a newer backup was taken";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), AppDataBackup::kTooNewMessage);
    }
    EXPECT_EQ(titles(), QStringList{u"Keep me"_s});
    EXPECT_EQ(settings()->categories().constLast().name, u"Mine"_s);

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
    out.close();
    EXPECT_EQ(runTask(root->importAppData()), std::optional(1));
    EXPECT_TRUE(root->isDebouncedSyncPending());
    syncNow();
    bool uploaded = false;
    for (const QJsonObject &row : emulator.rows(u"sync_records"_s))
        uploaded |= row.value(u"record_id"_s).toString() == u"imp1"_s;
    EXPECT_TRUE(uploaded);
}
