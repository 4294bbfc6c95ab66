#pragma once

#include "domain/todo/todo.h"

#include <QtCore/QList>
#include <iterator>

// A list of todos kept in chunks that copies of the list share. The whole list is handed to a
// save that encodes it on a worker thread after every change: with one shared array, the next
// change made while that save still reads copied all 50,000 todos on the UI thread. Here a copy
// shares every chunk, and a change copies only the chunk it touches.
class ChunkedTodos {
public:
    static constexpr qsizetype kChunkSize = 256;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Todo;
        using difference_type = qsizetype;
        using pointer = const Todo *;
        using reference = const Todo &;

        const_iterator() = default;
        reference operator*() const { return (*m_chunks)[m_chunk][m_offset]; }
        pointer operator->() const { return &**this; }
        const_iterator &operator++() {
            if (++m_offset == (*m_chunks)[m_chunk].size()) {
                ++m_chunk;
                m_offset = 0;
            }
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) {
            return a.m_chunk == b.m_chunk && a.m_offset == b.m_offset;
        }

    private:
        friend class ChunkedTodos;
        const_iterator(const QList<QList<Todo>> *chunks, qsizetype chunk) : m_chunks(chunks), m_chunk(chunk) {}
        const QList<QList<Todo>> *m_chunks = nullptr;
        qsizetype m_chunk = 0;
        qsizetype m_offset = 0;
    };
    using iterator = const_iterator;
    using value_type = Todo;

    ChunkedTodos() = default;
    // Implicit: a plain list reads as one (copying each todo once).
    ChunkedTodos(const QList<Todo> &todos);  // NOLINT(google-explicit-constructor)
    ChunkedTodos(QList<Todo> &&todos);       // NOLINT(google-explicit-constructor)
    ChunkedTodos(std::initializer_list<Todo> todos) : ChunkedTodos(QList<Todo>(todos)) {}

    qsizetype size() const { return m_size; }
    qsizetype count() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const Todo &at(qsizetype i) const;
    const Todo &operator[](qsizetype i) const { return at(i); }
    const Todo &first() const { return m_chunks.first().first(); }
    const Todo &last() const { return m_chunks.last().last(); }
    const Todo &constFirst() const { return first(); }
    const Todo &constLast() const { return last(); }
    const_iterator begin() const { return {&m_chunks, 0}; }
    const_iterator end() const { return {&m_chunks, m_chunks.size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void replace(qsizetype i, Todo todo);
    void append(Todo todo);
    void removeAt(qsizetype i);
    void reserve(qsizetype) {}
    // A plain copy: every todo copied once.
    QList<Todo> toList() const;
    // Whether both hold the very same chunks (one was copied from the other, and neither changed).
    bool isSharedWith(const ChunkedTodos &other) const;

    friend bool operator==(const ChunkedTodos &a, const ChunkedTodos &b);

private:
    // The chunk holding `i` (found by the first index of each chunk), and `i` within it.
    std::pair<qsizetype, qsizetype> locate(qsizetype i) const;
    void reindexFrom(qsizetype chunk);

    QList<QList<Todo>> m_chunks;  // none empty
    QList<qsizetype> m_starts;    // the index of each chunk's first todo
    qsizetype m_size = 0;
};
