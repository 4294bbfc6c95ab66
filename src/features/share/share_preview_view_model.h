#pragma once

#include "application/state/settings_follower.h"
#include "domain/share/share_poster.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QStringList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <optional>

class ListsController;
class TodoController;
struct SharePosterStyle;

// The share preview: the poster built from the given todos and the two switches, and the save and
// share actions. The todos come either as a list (`listId`: its open todos, then its completed
// ones, titled with the list's name) or as ids in the caller's order (`todoIds`, the daily report).
// Nothing is stored; the switches start from the caller's values.
class SharePreviewViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("application/state/lists_controller.h")
    Q_MOC_INCLUDE("application/state/todo_controller.h")

    Q_PROPERTY(TodoController *todoController READ todoController WRITE setTodoController NOTIFY inputsChanged)
    Q_PROPERTY(ListsController *lists READ lists WRITE setLists NOTIFY inputsChanged)
    Q_PROPERTY(QString listId READ listId WRITE setListId NOTIFY inputsChanged)
    Q_PROPERTY(QStringList todoIds READ todoIds WRITE setTodoIds NOTIFY inputsChanged)
    // The poster's title; for a list the list's name when left empty.
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString subtitle READ subtitle WRITE setSubtitle NOTIFY inputsChanged)
    Q_PROPERTY(QString dateText READ dateText WRITE setDateText NOTIFY inputsChanged)
    // "todo_list" or "daily_report": the link's medium and the image's file name.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY inputsChanged)
    Q_PROPERTY(bool includeSubtasks READ includeSubtasks WRITE setIncludeSubtasks NOTIFY posterChanged)
    Q_PROPERTY(bool includeCompleted READ includeCompleted WRITE setIncludeCompleted NOTIFY posterChanged)
    // While a save or share runs; both actions wait for it.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY posterChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY posterChanged)
    Q_PROPERTY(QString overflowNote READ overflowNote NOTIFY posterChanged)
    Q_PROPERTY(QString downloadLink READ downloadLink NOTIFY posterChanged)

public:
    explicit SharePreviewViewModel(QObject *parent = nullptr);
    ~SharePreviewViewModel() override;

    TodoController *todoController() const;
    void setTodoController(TodoController *todos);
    ListsController *lists() const;
    void setLists(ListsController *lists);
    QString listId() const { return m_listId; }
    void setListId(const QString &id);
    QStringList todoIds() const { return m_todoIds; }
    void setTodoIds(const QStringList &ids);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString &subtitle);
    QString dateText() const { return m_dateText; }
    void setDateText(const QString &text);
    QString source() const { return m_source; }
    void setSource(const QString &source);
    bool includeSubtasks() const { return m_includeSubtasks; }
    void setIncludeSubtasks(bool on);
    bool includeCompleted() const { return m_includeCompleted; }
    void setIncludeCompleted(bool on);
    bool busy() const { return m_busy; }
    int itemCount() const { return static_cast<int>(m_poster.items.size()); }
    int totalCount() const { return m_poster.totalCount; }
    QString overflowNote() const { return m_poster.overflowNote.value_or(QString()); }
    QString downloadLink() const { return m_poster.downloadLink; }

    const SharePosterData &poster() const { return m_poster; }
    // The poster rendered at the capture ratio as PNG; none (and a debug line) on failure.
    std::optional<QByteArray> capturePngBytes() const;
    static SharePosterStyle currentStyle();

    // The rectangle is the Share button's place on screen (empty when it has none).
    Q_INVOKABLE void share(qreal x, qreal y, qreal width, qreal height);
    Q_INVOKABLE void saveImage();

signals:
    void inputsChanged();
    void posterChanged();
    void busyChanged();
    // An outcome for the sheet's snack bar.
    void message(const QString &text);

private:
    template <typename T>
    void assignInput(T &member, const T &value);
    void rebuild();
    QList<Todo> sourceTodos() const;
    QString posterTitle() const;
    void setBusy(bool busy);
    QCoro::Task<> runShare(std::optional<QRectF> origin);
    QCoro::Task<> runSave();

    QPointer<TodoController> m_todos;
    QPointer<ListsController> m_listStore;
    SettingsFollower m_listsFollower;
    QList<QMetaObject::Connection> m_todosConnections;
    QString m_listId;
    QStringList m_todoIds;
    QString m_title;
    QString m_subtitle;
    QString m_dateText;
    QString m_source = QStringLiteral("todo_list");
    bool m_includeSubtasks = true;
    bool m_includeCompleted = true;
    bool m_busy = false;
    SharePosterData m_poster;
};
