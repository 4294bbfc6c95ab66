#include "domain/todo/chunked_todos.h"

#include <QtCore/QRandomGenerator>
#include <gtest/gtest.h>

namespace {

Todo todo(int n) {
    Todo t;
    t.id = QString::number(n);
    t.title = QStringLiteral("todo %1").arg(n);
    return t;
}

QList<Todo> todos(int count, int first = 0) {
    QList<Todo> out;
    for (int i = 0; i < count; ++i) out.append(todo(first + i));
    return out;
}

void expectSame(const ChunkedTodos &chunked, const QList<Todo> &plain) {
    ASSERT_EQ(chunked.size(), plain.size());
    EXPECT_EQ(chunked.isEmpty(), plain.isEmpty());
    qsizetype i = 0;
    for (const Todo &t : chunked) EXPECT_EQ(t.id, plain.at(i++).id);
    EXPECT_EQ(i, plain.size());
    for (i = 0; i < plain.size(); ++i) ASSERT_EQ(chunked.at(i).id, plain.at(i).id) << i;
    EXPECT_EQ(chunked.toList(), plain);
}

}  // namespace

// Random edits applied to a chunked list and to a plain one leave both equal, across chunk
// boundaries and chunks emptied by removals.
TEST(ChunkedTodos, FollowsAPlainListThroughEveryEdit) {
    const qsizetype n = ChunkedTodos::kChunkSize;
    for (const qsizetype start : {qsizetype(0), qsizetype(1), n - 1, n, 3 * n + 5}) {
        SCOPED_TRACE(start);
        QList<Todo> plain = todos(int(start));
        ChunkedTodos chunked = todos(int(start));
        expectSame(chunked, plain);
        QRandomGenerator random(quint32(start) + 7);
        int next = 100000;
        for (int step = 0; step < 2000; ++step) {
            const int op = plain.isEmpty() ? 0 : int(random.bounded(3));
            if (op == 0) {
                chunked.append(todo(next));
                plain.append(todo(next++));
            } else if (op == 1) {
                const qsizetype i = random.bounded(int(plain.size()));
                chunked.replace(i, todo(next));
                plain[i] = todo(next++);
            } else {
                const qsizetype i = random.bounded(int(plain.size()));
                chunked.removeAt(i);
                plain.removeAt(i);
            }
            if (step % 97 == 0) expectSame(chunked, plain);
        }
        expectSame(chunked, plain);
        // Empty it from the front: every chunk goes.
        while (!plain.isEmpty()) {
            chunked.removeAt(0);
            plain.removeAt(0);
        }
        expectSame(chunked, plain);
        chunked.append(todo(1));
        plain.append(todo(1));
        expectSame(chunked, plain);
    }
}

// A copy (what a save holds while it encodes) keeps the list as it was, and a change copies only
// the chunk it touches: the other chunks stay shared.
TEST(ChunkedTodos, CopiesKeepTheirListAndShareUntouchedChunks) {
    const QList<Todo> original = todos(int(ChunkedTodos::kChunkSize) * 3);
    ChunkedTodos live = original;
    const ChunkedTodos held = live;
    EXPECT_TRUE(held.isSharedWith(live));

    live.replace(ChunkedTodos::kChunkSize + 3, todo(-1));
    live.append(todo(-2));
    live.removeAt(0);
    expectSame(held, original);
    EXPECT_FALSE(held.isSharedWith(live));
    EXPECT_EQ(live.at(ChunkedTodos::kChunkSize + 2).id, "-1");
    EXPECT_EQ(live.last().id, "-2");
    EXPECT_EQ(live.first().id, "1");
    // The last of the three chunks was not touched: its todos are the very same objects.
    EXPECT_EQ(&live.at(3 * ChunkedTodos::kChunkSize - 2), &held.at(3 * ChunkedTodos::kChunkSize - 1));
    EXPECT_NE(held, live);
    EXPECT_EQ(ChunkedTodos(live.toList()), live);
}
