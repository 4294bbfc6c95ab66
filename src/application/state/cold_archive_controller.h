#pragma once

#include "data/local/cold_archived_todo_store.h"
#include "domain/todo/todo.h"

#include <QtCore/QFuture>

#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

// The current owner's cold archive (completed todos moved off the live list, kept on this device
// only), newest first by archive time, written through to the owner's archive file.
//
// Binding an owner only counts the archived todos: tens of thousands of them are read into memory
// when something needs them (loadTodos, or any operation that changes the archive), not at start.
//
// Operations run one after another in call order: an operation that arrives while an owner's
// archive is loading waits for the load, so a todo handed over right after a switch lands in the
// new owner's file and never in the previous owner's list.
class ColdArchiveController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the app root")
    Q_PROPERTY(int archivedCount READ archivedCount NOTIFY archivedCountChanged)
    Q_PROPERTY(bool full READ isFull NOTIFY fullChanged)
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)

public:
    // What the automatic sweep fills the archive up to; archiving by hand goes beyond it.
    static constexpr int kCapacity = 20000;
    static inline const QString kGuestOwner = QStringLiteral("guest");

    // Without a store, one in the application-data folder.
    explicit ColdArchiveController(std::unique_ptr<ColdArchivedTodoStore> store = nullptr, QObject *parent = nullptr);
    ~ColdArchiveController() override;

    // Empty until the todos are loaded (see loadTodos).
    QList<Todo> archivedTodos() const { return m_todos; }
    // What a list of the archive shows, newest first: the loaded todos' rows, else the rows read by
    // loadRows; empty until either.
    QList<ArchivedTodoRow> archivedRows() const;
    bool rowsLoaded() const { return m_loaded || m_rowsLoaded; }
    QSet<QString> archivedIds() const;
    int archivedCount() const {
        return m_loaded ? static_cast<int>(m_todos.size()) : m_rowsLoaded ? static_cast<int>(m_rows.size()) : m_count;
    }
    bool todosLoaded() const { return m_loaded; }
    bool isFull() const { return archivedCount() >= kCapacity; }
    bool isLoading() const { return m_loading; }
    std::optional<QString> ownerId() const { return m_ownerId; }

    // Binds the owner (trimmed; "guest" when blank) and counts its archive; nothing when that owner
    // is already bound. A failed read leaves no owner bound and an empty list, and rethrows.
    QCoro::Task<> switchOwner(QString ownerId);
    // Reads the bound owner's archived todos into memory (after the operations before it); nothing
    // when they are there already. A failed load leaves no owner bound, and rethrows.
    QCoro::Task<> loadTodos();
    // The ids of the bound owner's archived todos (after the operations before it). Without the todos
    // in memory they are read from the file one todo at a time and the todos stay unloaded; a file
    // that only the full read can settle is loaded as loadTodos does.
    QCoro::Task<QSet<QString>> loadArchivedIds();
    // loadTodos for a screen: starts it and reports failures as a debug line.
    Q_INVOKABLE void requestTodos();
    // Reads the rows of the bound owner's archive (after the operations before it), the todos one at
    // a time so that they are never all in memory; nothing when the rows or the todos are there. A
    // file that only the full read can settle is loaded as loadTodos does.
    QCoro::Task<> loadRows();
    // loadRows for a screen, as requestTodos.
    Q_INVOKABLE void requestRows();
    // One archived todo of the bound owner (after the operations before it), from memory when the
    // todos are loaded, else read from the file without loading the others.
    QCoro::Task<std::optional<Todo>> findTodo(QString todoId);
    // Adds or replaces (by id) archived todos, then saves the owner's file. Throws StateError when
    // no owner is bound (after a failed load), so the caller keeps the todos.
    QCoro::Task<> upsertAll(QList<Todo> todos);
    // Removes one archived todo for good.
    QCoro::Task<> deleteLocal(QString todoId);
    // Removes one archived todo and hands it back; none when it is not archived.
    QCoro::Task<std::optional<Todo>> takeForRestore(QString todoId);

    // Newest archive time first; the archive time is `archivedAt`, else `updatedAt`.
    static void sortByArchiveTime(QList<Todo> &todos);

signals:
    void changed();
    // The change signal of each QML property above, emitted only when its value moved, so a
    // binding re-evaluates only for what it reads. `changed()` stays the one signal for the root.
    void archivedCountChanged();
    void fullChanged();
    void loadingChanged();

private:
    void startLoad(QCoro::Task<> (ColdArchiveController::*load)());
    class Turn;
    QCoro::Task<std::optional<Todo>> removeOne(QString todoId);
    // Within a turn: the todos of the bound owner into memory, telling of it when `notify`.
    QCoro::Task<> ensureLoaded(bool notify);
    void unbind();

    std::unique_ptr<ColdArchivedTodoStore> m_store;
    QList<Todo> m_todos;
    bool m_loaded = false;  // m_todos holds the owner's archive, else only m_count is known
    QList<ArchivedTodoRow> m_rows;  // while the todos are not loaded
    bool m_rowsLoaded = false;
    int m_count = 0;
    std::optional<QString> m_ownerId;
    bool m_loading = false;
    QFuture<void> m_tail;                             // completes when the last operation handed in has ended
    // What each property signal last told; checked after every `changed()`.
    struct Told {
        int archivedCount;
        bool full;
        bool loading;
    } m_told;
    void signalMovedProperties();
};
