#pragma once

#include "domain/todo/chunked_todos.h"

#include <QtCore/QMutex>
#include <optional>
#include <utility>

// A value made off the UI thread from the stored todos as they are decoded, kept until the page
// made meanwhile takes it. It holds only for the very list it was made from (the same chunks, none
// changed since): a page made before the stored todos are in (over an empty list) leaves it for
// the page of those. One keeper serves one kind of value; it lives for the run.
template <typename Made>
class MadeAhead {
public:
    // Keeps `made` for `todos`, in place of what was kept before; runs on any thread.
    void keep(const ChunkedTodos &todos, Made made) {
        const QMutexLocker lock(&m_mutex);
        m_kept = Kept{todos, std::move(made)};
    }
    // What was made for these very todos, unless `leaves` says it is not this caller's to take
    // (then it stays for another); taken, it is let go whether or not it was made for them.
    template <typename Leaves>
    std::optional<Made> take(const ChunkedTodos &todos, Leaves leaves) {
        std::optional<Kept> kept;
        {
            const QMutexLocker lock(&m_mutex);
            if (!m_kept || (todos.isEmpty() && !m_kept->todos.isEmpty()) || leaves(std::as_const(m_kept->made)))
                return std::nullopt;
            kept = std::exchange(m_kept, std::nullopt);
        }
        if (!kept->todos.isSharedWith(todos)) return std::nullopt;
        return std::move(kept->made);
    }

private:
    struct Kept {
        ChunkedTodos todos;  // shares the chunks it was made from until the controller's list changes
        Made made;
    };
    QMutex m_mutex;
    std::optional<Kept> m_kept;
};
