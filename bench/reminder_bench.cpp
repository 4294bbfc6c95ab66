#include "core/clock.h"
#include "platform/notifications/local_notifications.h"

#include <QtCore/QHash>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Scheduling every reminder of a sync (10 % of 10,000 or 50,000 todos, in random order) into the
// desktop scheduler, against the reference of putting the same entries into a plain hash. Both
// run in each iteration, so the printed ratio (x_reference) compares times taken under the same load.
void BM_ReminderScheduler_ScheduleAll(benchmark::State &state) {
    const int count = static_cast<int>(state.range(0));
    const Instant base = Clock::system()->nowUtc().addSeconds(3600);
    QList<std::pair<int, Instant>> entries;
    for (int i = 0; i < count; ++i)
        entries.append({i * 7 + 1, base.addSeconds((static_cast<std::int64_t>(i) * 7919) % (count * 60))});
    using Timer = std::chrono::steady_clock;
    double schedulerSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Timer::now();
        {
            ClockReminderScheduler scheduler(Clock::system());
            for (const auto &[id, at] : entries) scheduler.schedule(id, at, [] {});
            benchmark::DoNotOptimize(scheduler.scheduledAt(1));
        }
        const auto t1 = Timer::now();
        {
            QHash<int, std::pair<Instant, std::function<void()>>> plain;
            for (const auto &[id, at] : entries) plain.insert(id, {at, [] {}});
            benchmark::DoNotOptimize(plain.size());
        }
        const auto t2 = Timer::now();
        schedulerSeconds += std::chrono::duration<double>(t1 - t0).count();
        referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["x_reference"] = referenceSeconds > 0 ? schedulerSeconds / referenceSeconds : 0;
}
BENCHMARK(BM_ReminderScheduler_ScheduleAll)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
