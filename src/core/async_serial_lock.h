#pragma once

#include <coroutine>
#include <deque>
#include <utility>

// Keeps coroutines on the UI thread from interleaving their steps: each `co_await lock.acquire()`
// waits until every earlier holder has released, in the order the acquisitions were made. Since
// QCoro tasks start eagerly, a task started before another acquires first, so work queued in call
// order also runs in call order.
//
//   auto guard = co_await m_lock.acquire();
//   ... steps that must not interleave ...
//   // released when `guard` goes out of scope (also when a step throws)
//
// Not thread-safe: every user lives on one thread. The lock must outlive its waiters.
class AsyncSerialLock {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncSerialLock *lock) : m_lock(lock) {}
        Guard(Guard &&other) noexcept : m_lock(std::exchange(other.m_lock, nullptr)) {}
        Guard &operator=(Guard &&other) noexcept {
            if (this != &other) {
                release();
                m_lock = std::exchange(other.m_lock, nullptr);
            }
            return *this;
        }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
        ~Guard() { release(); }

        void release() {
            if (auto *lock = std::exchange(m_lock, nullptr)) lock->unlock();
        }

    private:
        AsyncSerialLock *m_lock = nullptr;
    };

    class Awaiter {
    public:
        explicit Awaiter(AsyncSerialLock *lock) : m_lock(lock) {}
        bool await_ready() noexcept {
            if (m_lock->m_held) return false;
            m_lock->m_held = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { m_lock->m_waiters.push_back(waiter); }
        Guard await_resume() noexcept { return Guard(m_lock); }

    private:
        AsyncSerialLock *m_lock;
    };

    AsyncSerialLock() = default;
    AsyncSerialLock(const AsyncSerialLock &) = delete;
    AsyncSerialLock &operator=(const AsyncSerialLock &) = delete;

    Awaiter acquire() { return Awaiter(this); }
    bool isHeld() const { return m_held; }
    std::size_t waiting() const { return m_waiters.size(); }

private:
    // Hands the lock straight to the next waiter (it stays held), so nobody can slip in between.
    void unlock() {
        if (m_waiters.empty()) {
            m_held = false;
            return;
        }
        auto next = m_waiters.front();
        m_waiters.pop_front();
        next.resume();
    }

    bool m_held = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
