#pragma once

#include "data/local/todo_local_store.h"

#include <QtCore/QPromise>
#include <utility>

// Holds every todo load back until released, or until it goes.
class HeldTodoLoads {
public:
    HeldTodoLoads() {
        m_promise.start();
        TodoLocalStore::holdLoadsForTesting(m_promise.future());
    }
    ~HeldTodoLoads() { release(); }
    HeldTodoLoads(const HeldTodoLoads &) = delete;
    HeldTodoLoads &operator=(const HeldTodoLoads &) = delete;
    void release() {
        // Makes release() run once, so the destructor may follow an explicit call.
        if (std::exchange(m_released, true)) return;
        m_promise.finish();
        TodoLocalStore::holdLoadsForTesting(std::nullopt);
    }

private:
    QPromise<void> m_promise;
    bool m_released = false;
};
