#include "domain/todo/chunked_todos.h"

#include <algorithm>

ChunkedTodos::ChunkedTodos(const QList<Todo> &todos) : m_size(todos.size()) {
    m_chunks.reserve((todos.size() + kChunkSize - 1) / kChunkSize);
    for (qsizetype start = 0; start < todos.size(); start += kChunkSize) {
        m_starts.append(start);
        m_chunks.append(todos.mid(start, kChunkSize));
    }
}

ChunkedTodos::ChunkedTodos(QList<Todo> &&todos) : m_size(todos.size()) {
    // Moving out of a shared buffer would first detach it, copying the whole list, so a shared
    // argument takes the copying constructor.
    if (!todos.isDetached()) {
        *this = ChunkedTodos(std::as_const(todos));
        return;
    }
    m_chunks.reserve((todos.size() + kChunkSize - 1) / kChunkSize);
    for (qsizetype start = 0; start < todos.size(); start += kChunkSize) {
        m_starts.append(start);
        QList<Todo> chunk;
        chunk.reserve(std::min(kChunkSize, todos.size() - start));
        const qsizetype end = std::min(start + kChunkSize, todos.size());
        for (qsizetype i = start; i < end; ++i) chunk.append(std::move(todos[i]));
        m_chunks.append(std::move(chunk));
    }
    todos.clear();
}

std::pair<qsizetype, qsizetype> ChunkedTodos::locate(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < m_size);
    // Chunks stay full until a removal, so the guess by the chunk size is nearly always right.
    qsizetype chunk = std::min(i / kChunkSize, m_chunks.size() - 1);
    // The guess misses once an earlier chunk is short: with starts 0 and 255, index 255 guesses
    // chunk 0, which ends at 254, and the search gives chunk 1, offset 0.
    if (m_starts.at(chunk) > i || m_starts.at(chunk) + m_chunks.at(chunk).size() <= i)
        chunk = std::upper_bound(m_starts.cbegin(), m_starts.cend(), i) - m_starts.cbegin() - 1;
    return {chunk, i - m_starts.at(chunk)};
}

const Todo &ChunkedTodos::at(qsizetype i) const {
    const auto [chunk, offset] = locate(i);
    return m_chunks.at(chunk).at(offset);
}

void ChunkedTodos::replace(qsizetype i, Todo todo) {
    const auto [chunk, offset] = locate(i);
    m_chunks[chunk][offset] = std::move(todo);
}

void ChunkedTodos::append(Todo todo) {
    if (m_chunks.isEmpty() || m_chunks.last().size() >= kChunkSize) {
        m_starts.append(m_size);
        m_chunks.append(QList<Todo>());
        m_chunks.last().reserve(kChunkSize);
    }
    m_chunks.last().append(std::move(todo));
    ++m_size;
}

void ChunkedTodos::removeAt(qsizetype i) {
    const auto [chunk, offset] = locate(i);
    m_chunks[chunk].removeAt(offset);
    --m_size;
    if (m_chunks.at(chunk).isEmpty()) {
        m_chunks.removeAt(chunk);
        m_starts.removeAt(chunk);
    }
    // When the chunk was removed, this position now names its successor, whose start is out of
    // date too.
    reindexFrom(chunk);
}

void ChunkedTodos::reindexFrom(qsizetype chunk) {
    for (qsizetype c = std::max<qsizetype>(chunk, 1); c < m_chunks.size(); ++c)
        m_starts[c] = m_starts.at(c - 1) + m_chunks.at(c - 1).size();
    if (!m_starts.isEmpty()) m_starts[0] = 0;
}

QList<Todo> ChunkedTodos::toList() const {
    QList<Todo> out;
    out.reserve(m_size);
    for (const QList<Todo> &chunk : m_chunks) out.append(chunk);
    return out;
}

bool ChunkedTodos::isSharedWith(const ChunkedTodos &other) const {
    if (m_chunks.size() != other.m_chunks.size()) return false;
    for (qsizetype c = 0; c < m_chunks.size(); ++c)
        if (!m_chunks.at(c).isSharedWith(other.m_chunks.at(c))) return false;
    return true;
}

bool operator==(const ChunkedTodos &a, const ChunkedTodos &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
