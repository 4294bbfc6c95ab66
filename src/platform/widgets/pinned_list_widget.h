#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

struct Todo;

// One row of the pinned-list widget.
struct PinnedWidgetTodoItem {
    QString title;  // the todo's trimmed title
    bool done = false;

    QJsonObject toJson() const;  // {"t": title, "d": done}
    friend bool operator==(const PinnedWidgetTodoItem &, const PinnedWidgetTodoItem &) = default;
};

struct PinnedWidgetContent {
    static constexpr qsizetype kMaxItems = 6;
    // Active todos first; completed ones fill only the places left. Blank titles give no row.
    static QList<PinnedWidgetTodoItem> items(const QList<Todo> &activeTodos, const QList<Todo> &completedTodos);
};

// The widget's texts in the current language.
struct PinnedWidgetTexts {
    QString emptyHint;
    QString openLabel;
    QString emptyTodos;
    QString appName;
    friend bool operator==(const PinnedWidgetTexts &, const PinnedWidgetTexts &) = default;
};

// What the widget shows. Without a pinned list (or with a private one) the list id, title and
// counts are absent.
struct PinnedWidgetPublication {
    std::optional<QString> listId;
    std::optional<QString> title;
    std::optional<int> doneCount;
    std::optional<int> totalCount;
    QList<PinnedWidgetTodoItem> items;
    PinnedWidgetTexts texts;
    friend bool operator==(const PinnedWidgetPublication &, const PinnedWidgetPublication &) = default;
};

// Publishes the pinned list to a home-screen widget and reads the app links that open the app.
// Home-screen widgets exist on phones only: the desktop bridge publishes nothing.
class PinnedListWidgetBridge {
public:
    virtual ~PinnedListWidgetBridge() = default;
    virtual QCoro::Task<> publish(PinnedWidgetPublication publication) = 0;

    // The bridge of this platform; tests and other platforms put their own in place.
    static PinnedListWidgetBridge &instance();
    static void setInstance(std::shared_ptr<PinnedListWidgetBridge> bridge);

    // For the schemes "quillmere" and "veskeltodo" (any letter case): the first path segment of a
    // link to the host "list", the empty text for the host "home"; none for any other link.
    static std::optional<QString> listIdFromUri(const QUrl &uri);
    static std::optional<QString> listIdFromUri(const QString &uri);
};

class DesktopPinnedListWidgetBridge final : public PinnedListWidgetBridge {
public:
    QCoro::Task<> publish(PinnedWidgetPublication publication) override;
};
