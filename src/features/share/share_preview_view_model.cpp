#include "features/share/share_preview_view_model.h"

#include "application/state/todo_rows_connection.h"

#include "application/state/lists_controller.h"
#include "application/state/todo_controller.h"
#include "core/app_error.h"
#include "core/app_theme.h"
#include "core/clock.h"
#include "core/log_categories.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_state.h"
#include "platform/share/share_poster_painter.h"
#include "platform/share/system_share.h"

namespace {

using l10n::texts;

// The pointer must not be null, since rethrowing a null exception_ptr is undefined; both callers
// test it first. The final handler covers thrown values that are not exceptions of the known
// types.
QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const StateError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

SharePreviewViewModel::SharePreviewViewModel(QObject *parent) : QObject(parent) {
    connect(LocalizationState::instance(), &LocalizationState::localeNameChanged, this,
            &SharePreviewViewModel::rebuild);
    // Fills m_poster once, so there is a poster to read before any input is set.
    rebuild();
}

SharePreviewViewModel::~SharePreviewViewModel() = default;

TodoController *SharePreviewViewModel::todoController() const { return m_todos; }

ListsController *SharePreviewViewModel::lists() const { return m_listStore; }

void SharePreviewViewModel::setTodoController(TodoController *todos) {
    if (todos == m_todos) return;
    // The old controller's connections go first, or its row changes would keep rebuilding the
    // poster.
    disconnectTodoRows(m_todosConnections);
    m_todos = todos;
    if (todos) m_todosConnections = connectTodoRows(todos, this, [this] { rebuild(); });
    rebuild();
    emit inputsChanged();
}

void SharePreviewViewModel::setLists(ListsController *lists) {
    if (lists == m_listStore) return;
    m_listsFollower.stop();
    m_listStore = lists;
    m_listsFollower.follow(lists, {&ListsController::categoriesChanged}, this, &SharePreviewViewModel::rebuild);
    rebuild();
    emit inputsChanged();
}

void SharePreviewViewModel::setListId(const QString &id) { assignInput(m_listId, id); }
void SharePreviewViewModel::setTodoIds(const QStringList &ids) { assignInput(m_todoIds, ids); }
void SharePreviewViewModel::setTitle(const QString &title) { assignInput(m_title, title); }
void SharePreviewViewModel::setSubtitle(const QString &subtitle) { assignInput(m_subtitle, subtitle); }
void SharePreviewViewModel::setDateText(const QString &text) { assignInput(m_dateText, text); }
void SharePreviewViewModel::setSource(const QString &source) { assignInput(m_source, source); }

// Shared by the plain value setters. The poster is rebuilt before inputsChanged, so a listener
// that reads it sees the new value already applied. Setting several inputs in a row rebuilds once
// for each that differs.
template <typename T>
void SharePreviewViewModel::assignInput(T &member, const T &value) {
    if (member == value) return;
    member = value;
    rebuild();
    emit inputsChanged();
}

void SharePreviewViewModel::setIncludeSubtasks(bool on) {
    if (on == m_includeSubtasks) return;
    m_includeSubtasks = on;
    // Here posterChanged, emitted by rebuild(), is the signal that goes out; inputsChanged is not
    // sent.
    rebuild();
}

void SharePreviewViewModel::setIncludeCompleted(bool on) {
    if (on == m_includeCompleted) return;
    m_includeCompleted = on;
    rebuild();
}

QList<Todo> SharePreviewViewModel::sourceTodos() const {
    if (!m_todos) return {};
    if (!m_listId.isEmpty()) {
        TodoViewFilter filter;
        filter.categoryId = m_listId;
        return m_todos->activeTodos(filter) + m_todos->completedInList(filter);
    }
    // Keeps the order of the ids and skips those that no longer resolve: a, b, c with b gone gives
    // a, c.
    QList<Todo> todos;
    for (const QString &id : m_todoIds)
        if (const std::optional<Todo> todo = m_todos->todoById(id)) todos.append(*todo);
    return todos;
}

QString SharePreviewViewModel::posterTitle() const {
    // A title that was set wins. The list's name steps in only when the title is empty and both a
    // list id and the lists are there.
    if (!m_title.isEmpty() || m_listId.isEmpty() || !m_listStore) return m_title;
    return TodoCategoryListX::displayNameForId(m_listStore->categories(), m_listId, texts());
}

void SharePreviewViewModel::rebuild() {
    SharePosterInput input;
    input.title = posterTitle();
    // An empty subtitle or date text is left unset in the input instead of being passed on as an
    // empty string.
    if (!m_subtitle.isEmpty()) input.subtitle = m_subtitle;
    if (!m_dateText.isEmpty()) input.dateText = m_dateText;
    input.todos = sourceTodos();
    input.source = m_source;
    input.includeSubtasks = m_includeSubtasks;
    input.includeCompleted = m_includeCompleted;
    m_poster = buildSharePosterData(input, texts());
    emit posterChanged();
}

SharePosterStyle SharePreviewViewModel::currentStyle() {
    // Read from the theme on each call, so the on-screen view and the exported image use the style
    // in force when they are drawn.
    const AppTheme *theme = AppTheme::instance();
    return SharePosterStyle{theme->targetPalette(), theme->fontFamilies()};
}

std::optional<QByteArray> SharePreviewViewModel::capturePngBytes() const {
    const QImage image = SharePosterPainter::render(m_poster, currentStyle());
    const QByteArray bytes = SharePosterPainter::encodePng(image);
    // Empty bytes stand for both failures, no image and failed encoding; the log line tells them
    // apart.
    if (bytes.isEmpty()) {
        qCDebug(lcUi).noquote() << "Failed to capture PNG bytes: "
                                << (image.isNull() ? "no image" : "PNG encoding failed");
        return std::nullopt;
    }
    return bytes;
}

void SharePreviewViewModel::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    emit busyChanged();
}

void SharePreviewViewModel::share(qreal x, qreal y, qreal width, qreal height) {
    if (m_busy) return;
    std::optional<QRectF> origin;
    // A rectangle without area gives no origin: width 0 with height 40 leaves it empty.
    if (width > 0 && height > 0) origin = QRectF(x, y, width, height);
    // Set before the coroutine starts, since it may finish early and clear the flag itself.
    setBusy(true);
    runShare(origin);
}

void SharePreviewViewModel::saveImage() {
    if (m_busy) return;
    setBusy(true);
    runSave();
}

QCoro::Task<> SharePreviewViewModel::runShare(std::optional<QRectF> origin) {
    QPointer self(this);
    const QString failed = texts().text(QStringLiteral("sharePreviewShareFailed"));
    std::exception_ptr error;
    try {
        // Nothing has been awaited yet, so the early exit below can still use members without
        // checking self.
        const std::optional<QByteArray> bytes = capturePngBytes();
        if (!bytes) {
            emit message(failed);
            setBusy(false);
            co_return;
        }
        SystemShareGateway &gateway = SystemShare::instance();
        // Copied before the first co_await, because m_poster may be gone once the coroutine
        // resumes.
        const QString title = m_poster.title;
        auto writing = gateway.createTempImageFile(*bytes, QStringLiteral("quillmere_") + m_source);
        const QString path = co_await writing;
        auto sharing = gateway.shareImage(path, origin, title);
        co_await sharing;
    } catch (...) {
        error = std::current_exception();
    }
    // Logging uses only locals, so a failure is recorded even when the view model no longer
    // exists.
    if (error) qCDebug(lcUi).noquote() << "Share failed: " + errorText(error);
    // Errors are kept and handled here, outside the handler, so that success and failure pass the
    // same check. A successful share sends no message.
    if (!self) co_return;
    if (error) emit message(failed);
    setBusy(false);
}

QCoro::Task<> SharePreviewViewModel::runSave() {
    QPointer self(this);
    std::exception_ptr error;
    std::optional<QString> saved;
    // Separates a failed capture, which is reported as an error, from a save that ran but returned
    // no value.
    bool captured = false;
    try {
        const std::optional<QByteArray> bytes = capturePngBytes();
        if (bytes) {
            captured = true;
            // Source "list" at 1700000000000 ms gives a name ending in "_list_1700000000000.png",
            // so saves at different milliseconds get different names.
            const QString name =
                QStringLiteral("quillmere_%1_%2.png").arg(m_source).arg(Clock::system()->nowUtc().millisSinceEpoch());
            auto saving =
                SystemShare::instance().saveImage(*bytes, texts().text(QStringLiteral("sharePreviewSave")), name);
            saved = co_await saving;
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) qCDebug(lcUi).noquote() << "Save image failed: " + errorText(error);
    if (!self) co_return;
    // Three outcomes: an exception or failed capture reports failure, a returned value reports
    // success, and a save that returns nothing stays silent. The busy flag is cleared in each
    // case.
    if (error || !captured)
        emit message(texts().text(QStringLiteral("sharePreviewSaveFailed")));
    else if (saved)
        emit message(texts().text(QStringLiteral("sharePreviewSaved")));
    setBusy(false);
}
