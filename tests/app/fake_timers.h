/*
 * Keeps a list of entries shared with the handles callers hold. Starting a timer adds an entry,
 * cancelling only marks it inactive, and the next prune drops it. Callbacks run synchronously
 * inside advance(), which steps the clock from one due time to the next.
 */
#pragma once

#include "app/app_timers.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// Timers on a fake clock: nothing fires until advance() moves time past a timer's due time.
class FakeTimers final : public TimerFactory {
public:
    std::unique_ptr<AppTimer> oneShot(std::chrono::milliseconds delay, std::function<void()> fire) override {
        return add(delay.count(), 0, std::move(fire));
    }
    std::unique_ptr<AppTimer> periodic(std::chrono::milliseconds interval, std::function<void()> fire) override {
        return add(interval.count(), interval.count(), std::move(fire));
    }

    // Fires every timer due up to now + ms, in due order, each at its own time.
    void advance(std::chrono::milliseconds ms) {
        const std::int64_t target = m_now + ms.count();
        while (true) {
            prune();
            // On equal due times the first entry wins, so timers due together fire in the order
            // they were started.
            auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                         [](const auto &a, const auto &b) { return a->due < b->due; });
            if (next == m_entries.end() || (*next)->due > target) break;
            // A copied pointer, since the callback may start timers and so reallocate the list.
            auto entry = *next;
            m_now = entry->due;
            // Rescheduled before firing: a 30 ms timer started at 0 fires at 30, 60 and 90 under
            // advance(100).
            if (entry->interval > 0) {
                entry->due += entry->interval;
            } else {
                entry->active = false;
            }
            entry->fire();
        }
        m_now = target;
    }
    std::int64_t nowMs() const { return m_now; }
    int activeCount() {
        // Fired and cancelled entries linger until pruned, so they must go before counting.
        prune();
        return static_cast<int>(m_entries.size());
    }
    // Every timer started so far, a restart counting as a new one; the periodic ones among them.
    int made() const { return m_made; }
    int periodicMade() const { return m_periodicMade; }

private:
    struct Entry {
        std::int64_t due = 0;
        std::int64_t interval = 0;
        bool active = true;
        std::function<void()> fire;
    };
    class Handle final : public AppTimer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
        // Dropping the handle stops the timer, so a caller keeps it for as long as it should fire.
        ~Handle() override { cancel(); }
        void cancel() override { m_entry->active = false; }
        bool isActive() const override { return m_entry->active; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    std::unique_ptr<AppTimer> add(std::int64_t delay, std::int64_t interval, std::function<void()> fire) {
        ++m_made;
        if (interval > 0) ++m_periodicMade;
        // During a callback m_now is the firing time: a 10 ms timer started at 30 is due at 40,
        // within the same advance(100).
        auto entry = std::make_shared<Entry>(Entry{m_now + delay, interval, true, std::move(fire)});
        m_entries.push_back(entry);
        return std::make_unique<Handle>(entry);
    }
    void prune() {
        std::erase_if(m_entries, [](const auto &e) { return !e->active; });
    }

    std::int64_t m_now = 0;
    int m_made = 0;
    int m_periodicMade = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};
