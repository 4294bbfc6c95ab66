/*
 * Turns requests from the screens into signals for the window, and the window's answers into
 * coroutine results. A request for the editor runs through editorSession(), which emits its signal
 * and suspends until editorEnded(); editorClosed() raises that signal with the saved id, and
 * asValue() or added() shapes the result for QML. m_editorOpen keeps the editor to one session at
 * a time.
 */
#include "application/state/screen_services.h"

#include <QtCore/QPointer>
#include <QCoro/QCoroSignal>
#include <exception>

namespace {

// Ends an answer whose services object is gone: QML's `.then` is then never called.
struct Gone : std::exception {};

QCoro::Task<QVariant> asValue(QPointer<ScreenServices> self, QCoro::Task<QString> session) {
    const QString saved = co_await std::move(session);
    if (!self) throw Gone();
    co_return saved;
}

}  // namespace

ScreenServices::ScreenServices(QObject *parent) : QObject(parent) { qRegisterMetaType<QCoro::QmlTask>(); }

ScreenServices::~ScreenServices() = default;

// QCoro tasks start eagerly, so the request signal goes out before the invokable method returns
// its task.
template <typename Request>
QCoro::Task<QString> ScreenServices::editorSession(Request request) {
    // Must come before this session starts listening, or the empty id would end the new session as
    // well.
    if (m_editorOpen) emit editorEnded(QString());
    m_editorOpen = true;
    QPointer self(this);
    // Listening starts before the request goes out: a window that cannot open the editor answers
    // at once.
    auto ended = qCoro(this, &ScreenServices::editorEnded);
    request();
    const QString saved = co_await std::move(ended);
    co_return saved;
}

QCoro::QmlTask ScreenServices::editTodo(const QString &todoId) {
    return asValue(this, editorSession([this, todoId] { emit editRequested(todoId); }));
}

QCoro::QmlTask ScreenServices::newTodo(const QString &listId, const QString &groupId, bool tobbinTask,
                                       bool showListSelector) {
    return asValue(this, editorSession([=, this] { emit newTodoRequested(listId, groupId, tobbinTask, showListSelector); }));
}

QCoro::QmlTask ScreenServices::newTodoForDay(int year, int month, int day) {
    return asValue(this, editorSession([=, this] { emit newTodoForDayRequested(year, month, day); }));
}

QCoro::Task<QVariant> ScreenServices::added(QCoro::Task<QString> session, QString fallback) {
    QPointer self(this);
    const QString saved = co_await std::move(session);
    // The object may have been destroyed while the editor was open, and everything below uses it.
    if (!self) throw Gone();
    // An empty id also arrives when a later request took over the editor.
    if (saved.isEmpty()) co_return false;
    const QString text = addedToMessage(saved, fallback);
    if (!text.isEmpty()) emit messageRequested(text);
    co_return true;
}

QCoro::QmlTask ScreenServices::addFromTemplate(const QVariantMap &userTemplate) {
    const QString title = userTemplate.value(QStringLiteral("title")).toString();
    const QStringList subtasks = userTemplate.value(QStringLiteral("subtaskTitles")).toStringList();
    return added(editorSession([=, this] { emit templateEditorRequested(title, subtasks); }), QString());
}

QCoro::QmlTask ScreenServices::addFromLibrary(const QVariantMap &profession, const QVariantMap &item) {
    const QString title = item.value(QStringLiteral("title")).toString();
    const QStringList subtasks = item.value(QStringLiteral("subtaskTitles")).toStringList();
    const QStringList tags = item.value(QStringLiteral("tags")).toStringList();
    const QString iconId = profession.value(QStringLiteral("iconId")).toString();
    return added(editorSession([=, this] { emit libraryEditorRequested(title, subtasks, tags, iconId); }),
                 profession.value(QStringLiteral("name")).toString());
}

void ScreenServices::editorClosed(const QString &savedTodoId) {
    if (!m_editorOpen) return;
    // Cleared before the signal, so a request made in reaction to it does not end a session that
    // is already over.
    m_editorOpen = false;
    emit editorEnded(savedTodoId);
}

void ScreenServices::openPage(int kind, const QVariantMap &properties) { emit pageRequested(kind, properties); }

void ScreenServices::showMessage(const QString &text) { emit messageRequested(text); }

void ScreenServices::openWorkerLogs(const QString &workerId) { emit workerLogsRequested(workerId); }

QCoro::QmlTask ScreenServices::syncNow() {
    // The base class starts no sync and answers as refused, without a failure text.
    return []() -> QCoro::Task<QVariant> {
        co_return QVariantMap{{QStringLiteral("granted"), false}, {QStringLiteral("failure"), QString()}};
    }();
}

// The empty text makes added() send no message unless a subclass overrides this.
QString ScreenServices::addedToMessage(const QString &, const QString &) { return {}; }
