#include "platform/widgets/pinned_list_widget.h"

#include "domain/todo/todo.h"

namespace {
std::shared_ptr<PinnedListWidgetBridge> &sharedBridge() {
    static std::shared_ptr<PinnedListWidgetBridge> bridge;
    return bridge;
}
}  // namespace

QJsonObject PinnedWidgetTodoItem::toJson() const {
    return QJsonObject{{QStringLiteral("t"), title}, {QStringLiteral("d"), done}};
}

QList<PinnedWidgetTodoItem> PinnedWidgetContent::items(const QList<Todo> &activeTodos,
                                                       const QList<Todo> &completedTodos) {
    QList<PinnedWidgetTodoItem> rows;
    const auto fill = [&rows](const QList<Todo> &todos, bool done) {
        for (const Todo &todo : todos) {
            // Both calls append to the same rows, so the cap covers them together: four active
            // rows leave two places for completed ones.
            if (rows.size() >= kMaxItems) return;
            const QString title = todo.title.trimmed();
            if (!title.isEmpty()) rows.append({title, done});
        }
    };
    fill(activeTodos, false);
    fill(completedTodos, true);
    return rows;
}

PinnedListWidgetBridge &PinnedListWidgetBridge::instance() {
    auto &bridge = sharedBridge();
    // Creating on demand means that setting a null bridge brings the desktop one back at the next
    // call.
    if (!bridge) bridge = std::make_shared<DesktopPinnedListWidgetBridge>();
    return *bridge;
}

void PinnedListWidgetBridge::setInstance(std::shared_ptr<PinnedListWidgetBridge> bridge) {
    sharedBridge() = std::move(bridge);
}

std::optional<QString> PinnedListWidgetBridge::listIdFromUri(const QUrl &uri) {
    if (uri.isEmpty() || !uri.isValid()) return std::nullopt;
    const QString scheme = uri.scheme().toLower();
    if (scheme != QLatin1String("quillmere") && scheme != QLatin1String("veskeltodo")) return std::nullopt;
    const QString host = uri.host(QUrl::FullyDecoded).toLower();
    if (host == QLatin1String("list")) {
        // Split while still encoded, so an escaped slash stays inside its segment: "/a%2Fb/c"
        // gives "a/b".
        const QStringList segments = uri.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (segments.isEmpty()) return std::nullopt;
        return QUrl::fromPercentEncoding(segments.first().toUtf8());
    }
    // An empty id is still a value, so callers must test the optional, not the text.
    if (host == QLatin1String("home")) return QString();
    return std::nullopt;
}

std::optional<QString> PinnedListWidgetBridge::listIdFromUri(const QString &uri) {
    if (uri.trimmed().isEmpty()) return std::nullopt;
    return listIdFromUri(QUrl(uri.trimmed()));
}

// The co_return makes this a coroutine, so awaiting it simply completes.
QCoro::Task<> DesktopPinnedListWidgetBridge::publish(PinnedWidgetPublication) { co_return; }
