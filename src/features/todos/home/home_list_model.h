#pragma once

#include "application/state/models/todo_category_list_model.h"
#include "application/state/todo_controller.h"

#include <QtCore/QHash>
#include <QtCore/QAbstractListModel>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>

// The home page's lists as tiles and grid cards show them: the rows of a TodoCategoryListModel
// with the list's icon glyph name, its colour (adapted to a dark page), the grid card's preview
// titles and whether it is the split layout's selection. Its rows are the source's rows, passed on
// as they change; not a QIdentityProxyModel, whose string-based connections to each source (its
// own empty one as it is made, then the lists) cost a home page more than its rows' data.
class HomeListModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(TodoCategoryListModel *lists READ lists WRITE setLists NOTIFY listsChanged)
    Q_PROPERTY(TodoController *todos READ todos WRITE setTodos NOTIFY todosChanged)
    // Preview titles per card: the first so many open todos, trimmed, blank ones dropped after
    // taking them; none for a private list. 0 skips the work.
    Q_PROPERTY(int previewCount READ previewCount WRITE setPreviewCount NOTIFY previewCountChanged)
    // The selected list's id; empty for none.
    Q_PROPERTY(QString selectedId READ selectedId WRITE setSelectedId NOTIFY selectedIdChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        IconName = TodoCategoryListModel::OpenCount + 100,
        ListColor,
        HasColor,
        PreviewTitles,
        Selected,
        ListId,  // the list's id under a name a QML property may take
    };

    explicit HomeListModel(QObject *parent = nullptr);

    // Built by QML, the previews are taken once, when every property is set.
    void classBegin() override { m_building = true; }
    void componentComplete() override {
        m_building = false;
        refreshPreviews();
    }

    TodoCategoryListModel *lists() const { return m_lists; }
    void setLists(TodoCategoryListModel *lists);
    TodoController *todos() const { return m_todos; }
    void setTodos(TodoController *todos);
    int previewCount() const { return m_previewCount; }
    void setPreviewCount(int count);
    const QString &selectedId() const { return m_selectedId; }
    void setSelectedId(const QString &id);
    int count() const { return rowCount(); }

    int rowCount(const QModelIndex &parent = {}) const override;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The first `count` open todos of each list in `listIds`, in view order, titles trimmed and
    // blank ones dropped: one pass over the todos.
    static QHash<QString, QStringList> previewTitles(const ChunkedTodos &todos, const QSet<QString> &listIds, int count);

    // A todo in a list's preview, with its place in view order (TodoController::precedesInView).
    struct PreviewEntry {
        int importance;
        std::int64_t sortOrder;
        std::int64_t created;
        QString id;
        QString title;  // trimmed
        static PreviewEntry of(const Todo &t);
        // Equal keys are told apart only by the controller's list order.
        bool sameKey(const PreviewEntry &o) const {
            return importance == o.importance && sortOrder == o.sortOrder && created == o.created;
        }
        bool before(const PreviewEntry &o) const;
    };
    using PreviewEntries = QHash<QString, QList<PreviewEntry>>;
    // As previewTitles, before blank titles are dropped: an entry list for every list in `listIds`.
    static PreviewEntries previewEntries(const ChunkedTodos &todos, const QSet<QString> &listIds, int count);
    static QStringList titlesOf(const QList<PreviewEntry> &entries);

signals:
    void listsChanged();
    void todosChanged();
    void previewCountChanged();
    void selectedIdChanged();
    void countChanged();

private:
    void refreshPreviews();
    // One todo changed: only the previews of the lists it left or joined are looked at again.
    void followTodo(const QString &id);
    void emitAllChanged(const QList<int> &roles);

    QPointer<TodoCategoryListModel> m_lists;
    QList<QMetaObject::Connection> m_listsConnections;
    QPointer<TodoController> m_todos;
    QList<QMetaObject::Connection> m_todosConnections;
    int m_previewCount = 0;
    bool m_building = false;
    QString m_selectedId;
    QHash<QString, QStringList> m_previews;
    QSet<QString> m_previewListIds;
    PreviewEntries m_previewEntries;  // the first previewCount open todos of each list
};

// The grid cards' first previews, made off the UI thread where the stored todos are decoded (with the
// home figures, HomeFiguresAhead::counter) while the UI thread makes the window: the expanded lists'
// model takes them instead of a pass over every todo on the UI thread.
class HomePreviewsAhead {
public:
    // Makes the previews of `listIds` for these todos and keeps them, in place of any kept before;
    // runs on any thread.
    static void count(const ChunkedTodos &todos, const QSet<QString> &listIds, int count);
    // The previews kept for these very todos (the same chunks, none changed since), lists and count;
    // none when they do not match. Kept for other lists, they stay for the model of those; kept for
    // these lists, they are let go either way, unless `todos` is empty (the stored ones are not in yet).
    static std::optional<HomeListModel::PreviewEntries> take(const ChunkedTodos &todos, const QSet<QString> &listIds,
                                                             int count);
};
