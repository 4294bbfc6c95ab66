// Fills the application-data folder (as HOME and XDG_DATA_HOME point it) with 10,000 todos and a
// guest cold archive of 20,000, for the start-up benchmark.
#include "../sample_todos.h"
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
    prefs->setString(TodoLocalStore::kPreferenceKey, QString::fromUtf8(encodeTodoList(makeSampleTodos(live))));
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
