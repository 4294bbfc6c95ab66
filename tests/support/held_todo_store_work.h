#pragma once

#include "data/local/todo_local_store.h"

#include <QtCore/QPromise>
#include <utility>

// Holds every todo load (or save) back until released, or until it goes.
template <void (*Hold)(std::optional<QFuture<void>>)>
class HeldTodoStoreWork {
public:
    HeldTodoStoreWork() {
        m_promise.start();
        Hold(m_promise.future());
    }
    ~HeldTodoStoreWork() { release(); }
    HeldTodoStoreWork(const HeldTodoStoreWork &) = delete;
    HeldTodoStoreWork &operator=(const HeldTodoStoreWork &) = delete;
    void release() {
        if (std::exchange(m_released, true)) return;
        m_promise.finish();
        Hold(std::nullopt);
    }

private:
    QPromise<void> m_promise;
    bool m_released = false;
};

using HeldTodoLoads = HeldTodoStoreWork<&TodoLocalStore::holdLoadsForTesting>;
// A save held so waits at its write, its changed ids still owed to the outbox.
using HeldTodoSaves = HeldTodoStoreWork<&TodoLocalStore::holdSavesForTesting>;
