#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/todo_controller.h"
#include "core/clock.h"
#include "data/local/preference_store.h"
#include "features/share/share_preview_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "platform/share/system_share.h"
#include "support/debug_log_catcher.h"
#include "support/test_support.h"

#include <QCoro/QCoroTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Stands for the user in the save dialog: answers `answer` after a short wait, as a real dialog
// returns only after the user chose.
class WaitingSaveDialog final : public SaveFileDialog {
public:
    // Takes its strings by value, since references could dangle once the coroutine suspends. The
    // name is recorded before the wait, and `answer` is read after it.
    QCoro::Task<std::optional<QString>> chooseSavePath(QString title, QString suggestedName,
                                                       QString extension) override {
        asked.append(suggestedName);
        // Keeps the action in flight across event loop turns, so a second share() right after the
        // first meets one still running.
        co_await QCoro::sleepFor(std::chrono::milliseconds(30));
        co_return answer;
    }
    std::optional<QString> answer;
    // One entry for each dialog opened, so the size also counts dialogs.
    QStringList asked;
};

class SharePreview : public ::testing::Test {
protected:
    void SetUp() override {
        LocalizationState::instance()->setLocalizations(AppLocalizations::english());
        settings = std::make_unique<SettingsController>(PreferenceStore::inMemory());
        runTask(settings->ready().wait());
        todos = std::make_unique<TodoController>(clock);
        // The temporary folder comes from a callback into `dir`, which lets a test spoil that
        // folder later.
        SystemShare::setInstance(std::make_shared<DefaultSystemShareGateway>(
            dialog, [this] { return dir.filePath(QStringLiteral("tmp")); }, clock));
        vm.setLists(lists.get());
        vm.setTodoController(todos.get());
    }
    void TearDown() override {
        // The gateway's callback holds `this`, so it must not stay installed once the fixture is
        // gone.
        SystemShare::setInstance(nullptr);
        LocalizationState::instance()->setLocalizations(AppLocalizations::chinese());
    }
    QString addTodo(const QString &title, const QString &list, bool completed = false) {
        TodoDraft draft;
        draft.title = title;
        draft.categoryId = list;
        const auto todo = todos->create(draft);
        EXPECT_TRUE(todo);
        if (completed) todos->toggleCompleted(*todo);
        return todo->id;
    }

    QTemporaryDir dir;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(Instant::fromLocalFields(2026, 3, 14, 10));
    std::shared_ptr<WaitingSaveDialog> dialog = std::make_shared<WaitingSaveDialog>();
    std::unique_ptr<SettingsController> settings;
    std::unique_ptr<ListsController> lists = std::make_unique<ListsController>(PreferenceStore::inMemory());
    std::unique_ptr<TodoController> todos;
    // Declared last and so destroyed first, while the controllers it was given as raw pointers
    // still exist.
    SharePreviewViewModel vm;
};

}  // namespace

// A shared list: its name as title, its open todos then its completed ones, completed ones shown
// only while the chip is on.
TEST_F(SharePreview, ListShareUsesTheListsTodos) {
    ASSERT_TRUE(lists->saveCategory(QStringLiteral("list_alt"), QStringLiteral("Errands"), {}, {}));
    const QString list = lists->categories().last().id;
    addTodo(QStringLiteral("Done first"), list, true);
    addTodo(QStringLiteral("Open"), list);
    addTodo(QStringLiteral("Elsewhere"), QStringLiteral("other"));
    vm.setIncludeCompleted(false);
    vm.setListId(list);
    EXPECT_EQ(vm.poster().title, QStringLiteral("Errands"));
    EXPECT_EQ(vm.totalCount(), 1);
    vm.setIncludeCompleted(true);
    ASSERT_EQ(vm.itemCount(), 2);
    EXPECT_EQ(vm.poster().items.at(0).title, QStringLiteral("Open"));
    EXPECT_TRUE(vm.poster().items.at(1).completed);
    EXPECT_TRUE(vm.downloadLink().contains(QStringLiteral("utm_medium=todo_list")));
}

// Saving writes the chosen file and says so; cancelling says nothing; a failed write is a failure.
TEST_F(SharePreview, SaveImageReportsEachOutcome) {
    vm.setSource(QStringLiteral("daily_report"));
    vm.setTodoIds({addTodo(QStringLiteral("Report item"), {})});
    QSignalSpy messages(&vm, &SharePreviewViewModel::message);

    // Has no extension and names a folder that does not exist yet. The picture is read back from
    // out/poster.png, so saving has to supply both.
    dialog->answer = dir.filePath(QStringLiteral("out/poster"));
    vm.saveImage();
    // Busy must be set before saveImage() returns, or the wait below would end at once.
    EXPECT_TRUE(vm.busy());
    ASSERT_TRUE(waitUntil([&] { return !vm.busy(); }));
    ASSERT_EQ(messages.size(), 1);
    // takeFirst() empties the spy, so the next count starts from zero.
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("Image saved successfully"));
    EXPECT_TRUE(dialog->asked.last().startsWith(QStringLiteral("quillmere_daily_report_")));
    EXPECT_TRUE(dialog->asked.last().endsWith(QStringLiteral(".png")));
    // A missing or unreadable file would load as a null image of width 0 and fail here too.
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("out/poster.png"))).width(), 1080);

    dialog->answer.reset();
    vm.saveImage();
    ASSERT_TRUE(waitUntil([&] { return !vm.busy(); }));
    EXPECT_EQ(messages.size(), 0);

    // A folder cannot be made below a file: the write fails.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialog->answer = dir.filePath(QStringLiteral("file/sub/poster.png"));
    DebugLogCatcher log;
    vm.saveImage();
    ASSERT_TRUE(waitUntil([&] { return !vm.busy(); }));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("Failed to save image"));
    EXPECT_EQ(log.countStartingWith(QStringLiteral("Save image failed: ")), 1);
}

// Pressing Share twice while the first share runs starts one share only; the desktop's share
// saves a copy where the user chooses and says nothing further.
TEST_F(SharePreview, ShareRunsOnceAtATime) {
    vm.setTodoIds({addTodo(QStringLiteral("Item"), {})});
    QSignalSpy messages(&vm, &SharePreviewViewModel::message);
    dialog->answer = dir.filePath(QStringLiteral("shared.png"));
    vm.share(10, 10, 80, 32);
    // Called before control returns to the event loop, so the first share is still waiting for its
    // dialog. The single dialog counted below shows that this call opened none.
    vm.share(10, 10, 80, 32);
    ASSERT_TRUE(waitUntil([&] { return !vm.busy(); }));
    EXPECT_EQ(dialog->asked.size(), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("shared.png"))));
    EXPECT_EQ(messages.size(), 0);

    // The temporary folder cannot be made: sharing fails with its message.
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("tmp"))).removeRecursively());
    // A plain file now takes the temporary folder's name. The dialog still has its earlier answer,
    // so the failure does not come from a cancelled choice.
    QFile blocker(dir.filePath(QStringLiteral("tmp")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    vm.share(0, 0, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return !vm.busy(); }));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.takeFirst().at(0).toString(), QStringLiteral("Failed to share, please try again"));
}
