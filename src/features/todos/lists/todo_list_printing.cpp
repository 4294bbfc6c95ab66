#include "features/todos/lists/todo_list_printing.h"

#include "core/log_categories.h"
#include "domain/todo/todo_list_print.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "platform/print/system_print.h"

#include <QtCore/QPointer>
#include <QCoro/QCoroTask>

namespace {

// Takes its arguments by value because the coroutine outlives the caller's frame; references would
// dangle after the first suspension.
QCoro::Task<> runPrint(QPointer<QObject> context, QString html, QString title,
                       std::function<void(const QString &)> report) {
    try {
        auto job = SystemPrint::printHtml(html, title);
        co_await job;
    } catch (const SystemPrintException &error) {
        // The context may have been destroyed while the job was awaited, so it is tested only now,
        // just before reporting.
        if (context) report(error.message());
    } catch (const std::exception &error) {
        // Nobody awaits this job: a failure of another kind ends here.
        qCWarning(lcUi) << "printing failed:" << error.what();
    }
}

}  // namespace

void printOpenTodos(QObject *context, const std::optional<QList<TodoListGroup>> &groups, const QString &title,
                    const QList<Todo> &todos, std::function<void(const QString &)> report) {
    const TodoListPrintDocument document = buildTodoListPrintHtml(groups, title, todos, l10n::texts());
    if (document.rowCount == 0) {
        report(LocalizationState::instance()->current().text(QStringLiteral("printNothingToPrint")));
        return;
    }
    // The returned task is dropped on purpose: the call returns while the job is still running.
    runPrint(context, document.html, title, std::move(report));
}
