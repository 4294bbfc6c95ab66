// Fills the application-data folder (as HOME and XDG_DATA_HOME point it) with 10,000 todos and a
// guest cold archive of 20,000, for the start-up benchmark.
#include "../sample_todos.h"
#include "core/clock.h"
#include "data/local/cold_archived_todo_store.h"
#include "data/local/preference_store.h"
#include "data/local/todo_local_store.h"

#include <QtCore/QCoreApplication>
#include <QCoro/QCoroTask>

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillmere"));
    const int live = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int archived = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20000;
    auto prefs = PreferenceStore::openSqlite(PreferenceStore::defaultPath());
    // Live todos that the start-up sweep leaves alone, as after any earlier start: open, or completed
    // within the last week.
    QList<Todo> todos = makeSampleTodos(live);
    const Instant recent = Clock::system()->now().addSeconds(-3600);
    for (Todo &t : todos) {
        if (t.status == TodoStatus::completed || t.status == TodoStatus::archived) {
            t.status = TodoStatus::completed;
            t.firstCompletedAt = recent;
        }
    }
    prefs->setString(TodoLocalStore::kPreferenceKey, QString::fromUtf8(encodeTodoList(todos)));
    prefs->flushBlocking();
    QList<Todo> old = makeSampleTodos(archived);
    for (qsizetype i = 0; i < old.size(); ++i) {
        old[i].id = QStringLiteral("a%1").arg(i);
        old[i].status = TodoStatus::completed;
    }
    ColdArchivedTodoStore archive(ColdArchivedTodoStore::defaultBaseDirectory());
    QCoro::waitFor(archive.save(QStringLiteral("__guest__"), old));
    return 0;
}
