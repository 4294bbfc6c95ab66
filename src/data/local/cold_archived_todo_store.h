#pragma once

#include "core/clock.h"
#include "domain/todo/todo.h"

#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

class SerialBackgroundQueue;

// What the cold-archive sheet shows of an archived todo: a small part of the todo, so that a list
// of tens of thousands costs a few megabytes.
struct ArchivedTodoRow {
    QString id;
    QString title;
    QString categoryId;
    Instant archivedAt;  // the todo's archive time, else its update time

    static ArchivedTodoRow of(const Todo &todo);
    friend bool operator==(const ArchivedTodoRow &, const ArchivedTodoRow &) = default;
};

// Each owner's cold archive (completed todos moved off the live list): one JSON file per owner in
// "<base>/cold_archive/v1", base being the application-data folder.
//
// All file work runs on one background thread in call order, so a save never blocks the screen
// and writes of one file never interleave. A file is replaced atomically (written beside itself,
// then renamed over the old one). A file that cannot be read or parsed is renamed aside
// ("<name>.json.unreadable-<UTC stamp>") before it could be overwritten, and a debug line says so.
class ColdArchivedTodoStore {
public:
    ColdArchivedTodoStore();  // in the application-data folder, system clock
    explicit ColdArchivedTodoStore(QString baseDirectory, std::shared_ptr<Clock> clock = Clock::system());
    ~ColdArchivedTodoStore();  // waits for the writes in flight

    static QString defaultBaseDirectory();
    // The owner id as a file-name stem: trimmed, "guest" when empty, every character but ASCII
    // letters, digits, ".", "_" and "-" turned into "_", and every dot of a run of dots or at the
    // end turned into "_" too, so no name holds a separator or "..", whatever the id.
    static QString sanitizeOwnerId(const QString &ownerId);

    QString directoryPath() const;
    QString filePathFor(const QString &ownerId) const;

    // A missing, unreadable or unparseable file (or an unreadable time inside it) reads as empty;
    // a todo the record reader rejects for another reason makes the load fail (the file is still
    // set aside first).
    QCoro::Task<QList<Todo>> load(const QString &ownerId);
    // The number of archived todos in the owner's file without reading them (0 without a file);
    // none when the file is not plainly an archive, which only load can settle.
    QCoro::Task<std::optional<int>> count(const QString &ownerId);
    // The ids of the owner's archived todos, read one todo at a time so that the todos are never
    // all in memory (empty without a file); none when the file is not a well-formed archive whose
    // every todo reads, which only load can settle.
    QCoro::Task<std::optional<QSet<QString>>> ids(const QString &ownerId);
    // The rows of the owner's archived todos in file order, each todo read as the full read reads it
    // but one at a time (empty without a file); none when only load can settle the file.
    QCoro::Task<std::optional<QList<ArchivedTodoRow>>> rows(const QString &ownerId);
    // One archived todo, the others read one at a time and dropped; none when it is not there or
    // only load can settle the file.
    QCoro::Task<std::optional<Todo>> find(const QString &ownerId, const QString &todoId);
    // Replaces the owner's file with these todos, stamped with the current time (UTC).
    QCoro::Task<> save(const QString &ownerId, const QList<Todo> &todos);
    // Drops every todo with this id; the file is rewritten only when something was dropped.
    QCoro::Task<> remove(const QString &ownerId, const QString &todoId);

    // The document as it is written to disk.
    static QByteArray encodeFile(const QString &ownerId, const Instant &updatedAt, const QList<Todo> &todos);

    // Blocks until every queued file operation has ended (tests and shutdown).
    void waitForIdle();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::shared_ptr<Clock> m_clock;
    std::unique_ptr<SerialBackgroundQueue> m_queue;  // last: destroyed first, draining its jobs
};
