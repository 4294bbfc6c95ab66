// Fills the application-data folder (as HOME and XDG_DATA_HOME point it) for the start-up benchmark.
//
//   quillmere_seed_store [todos] [archived]          todos like the other benchmarks' sample, in one list
//   quillmere_seed_store --heavy [todos] [archived]  a heavy user's store (bench/heavy_store.h): 100
//                                                   lists, workers and mails besides the todos
//   quillmere_seed_store --heavy --chinese ...       a Chinese heavy user's: the same store with every
//                                                   text Chinese and varied, the app in Chinese
//   --open-list                                     the list with the most todos left open (the
//                                                   split layout shows it beside the lists)
//
// Counts default to 10,000 live and 20,000 archived todos. Either way the store is as versions
// before large texts went in as blobs left it: the tutorial done, the guest bound as the workspace
// owner, and the todo list and the workspace's copy of it stored as text. The app's first start on
// it rewrites both as blobs, so that start is the first start of an earlier version's user.
#include "../heavy_store.h"
#include "../sample_todos.h"
#include "application/state/lists_controller.h"
#include "application/state/settings_controller.h"
#include "application/state/tobbin_workers_controller.h"
#include "core/clock.h"
#include "data/local/account_local_workspace_store.h"
#include "data/local/cold_archived_todo_store.h"
#include "data/local/mail_local_store.h"
#include "data/local/onboarding_local_store.h"
#include "data/local/preference_store.h"
#include "data/local/todo_local_store.h"
#include "domain/todo/todo_list_target.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QCoro/QCoroTask>
#include <algorithm>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
    QStringList args = app.arguments().mid(1);
    const bool heavyStore = args.removeAll(QStringLiteral("--heavy")) > 0;
    const bool openList = args.removeAll(QStringLiteral("--open-list")) > 0;
    const heavy::Store store =
        args.removeAll(QStringLiteral("--chinese")) > 0 ? heavy::Store::chinese : heavy::Store::english;
    const int live = args.size() > 0 ? args[0].toInt() : 10000;
    const int archived = args.size() > 1 ? args[1].toInt() : 20000;
    auto prefs = PreferenceStore::openSqlite(PreferenceStore::defaultPath());
    const Instant now = Clock::system()->now();

    QList<Todo> todos, old;
    AccountLocalWorkspace bound;
    if (heavyStore) {
        const QString workspace = QDir::homePath() + QStringLiteral("/Projects/notes-site");
        QDir().mkpath(workspace);
        const QList<TodoCategory> lists = heavy::makeLists(store);
        const QList<TobbinWorker> workers = heavy::makeWorkers(workspace, now, store);
        prefs->setString(ListsController::Keys::todoCategories, QString::fromUtf8(encodeTodoCategoryList(lists)));
        prefs->setString(TobbinWorkersController::Keys::tobbinWorkers,
                         QString::fromUtf8(encodeTobbinWorkerList(workers)));
        for (const TodoCategory &list : lists) bound.categories.append(list.toJson());
        for (const TobbinWorker &worker : workers) bound.tobbinWorkers.append(worker.toJson());
        MailLocalStore mail(prefs);
        QCoro::waitFor(mail.save(MailLocalStore::kGuestOwnerId, MailboxData(heavy::makeMails(now, store), {})));
        todos = heavy::makeTodos(live, now, store);
        old = heavy::makeArchivedTodos(archived, now, store);
        if (store == heavy::Store::chinese)
            prefs->setString(SettingsController::Keys::language, appLanguageStorageCode(AppLanguage::simplifiedChinese));
    } else {
        // Open, or completed within the last week: the start-up sweep leaves them alone, as after
        // any earlier start.
        todos = makeSampleTodos(live);
        const Instant recent = now.addSeconds(-3600);
        for (Todo &t : todos) {
            if (t.status == TodoStatus::completed || t.status == TodoStatus::archived) {
                t.status = TodoStatus::completed;
                t.firstCompletedAt = recent;
            }
        }
        old = makeSampleTodos(archived);
        for (qsizetype i = 0; i < old.size(); ++i) {
            old[i].id = QStringLiteral("a%1").arg(i);
            old[i].status = TodoStatus::completed;
        }
    }
    if (openList) {
        QHash<QString, int> sizes;
        for (const Todo &t : todos)
            if (!t.isDeleted()) ++sizes[t.categoryId];
        const auto largest = std::max_element(sizes.cbegin(), sizes.cend());
        if (largest != sizes.cend())
            prefs->setString(QStringLiteral("settings.splitSelectedListId"),
                             TodoListTarget::category(largest.key()).storageId());
    }
    // setString binds a QString, which SQLite keeps as text.
    prefs->setString(TodoLocalStore::kPreferenceKey, QString::fromUtf8(encodeTodoList(todos)));
    bound.todos = todos;
    prefs->setBool(OnboardingLocalStore::kCompletedKey, true);
    prefs->setString(AccountLocalWorkspaceStore::kOwnerKey, kGuestWorkspaceOwner);
    prefs->setString(AccountLocalWorkspaceStore::blobKey(kGuestWorkspaceOwner), QString::fromUtf8(bound.toJsonBytes()));
    prefs->flushBlocking();
    ColdArchivedTodoStore archive(ColdArchivedTodoStore::defaultBaseDirectory());
    QCoro::waitFor(archive.save(kGuestWorkspaceOwner, old));
    return 0;
}
