#include "app/startup_probe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtQuick/QQuickWindow>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kTickMs = 2;

qint64 residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() / 1024;
    }
    return -1;
}

// How long ago the process started, from the kernel's record of its start: what the user waits
// through begins there, not when the probe is made.
qint64 processAgeMs() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    timespec now{};
    if (!stat.open(QIODevice::ReadOnly) || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
    // The command name may hold blanks: the fields count from after its closing parenthesis.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    constexpr int kStartTimeField = 22 - 3;  // field 22 of the whole line
    bool ok = false;
    const qint64 ticks = fields.value(kStartTimeField).toLongLong(&ok);
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (!ok || perSecond <= 0) return -1;
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - ticks * 1000 / perSecond;
}

// CPU time the calling thread has used: unlike wall-clock time it hardly moves when other
// programs load the machine.
qint64 threadCpuUs() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return -1;
    return static_cast<qint64>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
qint64 threadCpuMs() { return threadCpuUs() / 1000; }

// The calling thread's waits (voluntary switches: a lock, the render thread) and preemptions.
std::pair<long, long> threadSwitches() {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return {0, 0};
    return {usage.ru_nvcsw, usage.ru_nivcsw};
}

// CPU time each of the process's threads has used, by thread name (threads of one name summed):
// the kernel's scheduler statistics count it in ns, where the per-thread times in /proc/<pid>/task
// count whole clock ticks.
QHash<QString, qint64> threadCpuMsByName() {
    QHash<QString, qint64> cpu;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        QFile schedstat(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (!comm.open(QIODevice::ReadOnly) || !schedstat.open(QIODevice::ReadOnly)) continue;
        const QString name = QString::fromUtf8(comm.readAll().trimmed());
        cpu[name] += schedstat.readAll().split(' ').value(0).toLongLong() / 1000000;
    }
    return cpu;
}

bool g_tracing = false;
QElapsedTimer g_sinceStart;

}  // namespace

bool StartupProbe::requested() { return qEnvironmentVariableIsSet("QUILLMERE_STARTUP_PROBE"); }

StartupProbe::StartupProbe(std::chrono::milliseconds settle, std::chrono::milliseconds minStallWindow, QObject *parent)
    : QObject(parent),
      m_settle(settle),
      m_minStallWindow(minStallWindow),
      m_traceStalls(qgetenv("QUILLMERE_STARTUP_PROBE") == "trace") {
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &StartupProbe::tick);
    m_sinceTick.start();
    m_ticker.start();
    g_tracing = m_traceStalls;
    g_sinceStart.start();
    // The steps count from here: what came before (the libraries' loading, the application object)
    // is the process's age now.
    if (g_tracing) std::fprintf(stderr, "probe made, the process %lld ms old\n", static_cast<long long>(processAgeMs()));
}

void StartupProbe::step(const char *what) {
    if (!g_tracing) return;
    std::fprintf(stderr, "step %s at +%lld ms\n", what, static_cast<long long>(g_sinceStart.elapsed()));
}

void StartupProbe::attach(QQuickWindow *window) {
    // On the render thread, each frame's CPU time from the swap before it.
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        const qint64 now = threadCpuUs();
        const qint64 frame = m_renderCpuAtSwapUs < 0 ? -1 : now - m_renderCpuAtSwapUs;
        m_renderCpuAtSwapUs = now;
        if (m_traceStalls)
            std::fprintf(stderr, "frame at +%lld ms (render CPU %.1f ms)\n", static_cast<long long>(g_sinceStart.elapsed()),
                         static_cast<double>(frame) / 1000);
        if (frame > m_maxRenderFrameCpuUs.load()) m_maxRenderFrameCpuUs = frame;
    }, Qt::DirectConnection);
    if (m_traceStalls) {
        // The first frame's stages on the render thread, to see which one the frame waits for.
        const auto mark = [this, window](auto signal, const char *what) {
            connect(window, signal, this, [this, what] {
                if (m_firstFrameAtMs.load() < 0) step(what);
            }, Qt::DirectConnection);
        };
        mark(&QQuickWindow::sceneGraphInitialized, "render: scene graph initialized");
        mark(&QQuickWindow::beforeSynchronizing, "render: sync begins");
        mark(&QQuickWindow::afterSynchronizing, "render: sync done");
        mark(&QQuickWindow::beforeRenderPassRecording, "render: pass recording");
        mark(&QQuickWindow::afterRendering, "render: rendered");
        mark(&QQuickWindow::afterAnimating, "ui: polishing");
    }
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            qint64 none = 0;
            if (m_firstFrameEpochMs.compare_exchange_strong(none, QDateTime::currentMSecsSinceEpoch())) {
                m_firstFrameAtMs = g_sinceStart.elapsed();
                m_threadCpuAtFirstFrame = threadCpuMsByName();
                step("first frame (swapped)");
            }
        },
        Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        if (std::exchange(m_reported, true)) return;
        m_firstFrameCpuMs = threadCpuMs();
        step("first frame");
        if (g_tracing) {
            for (auto it = m_threadCpuAtFirstFrame.cbegin(); it != m_threadCpuAtFirstFrame.cend(); ++it)
                std::fprintf(stderr, "cpu to the first frame: %s %lld ms\n", qPrintable(it.key()),
                             static_cast<long long>(it.value()));
        }
        // The memory is read a settling time after the process started, the stalls counted at
        // least until a minimum time after the frame.
        const qint64 age = processAgeMs();
        const auto untilSettled = std::chrono::milliseconds(age < 0 ? m_settle.count() : m_settle.count() - age);
        if (qgetenv("QUILLMERE_STARTUP_PROBE") == "frame") {
            report();
            return;
        }
        QTimer::singleShot(std::max(untilSettled, m_minStallWindow), this, &StartupProbe::report);
    });
}

void StartupProbe::tick() {
    const qint64 sinceLast = m_sinceTick.restart();
    const qint64 stall = sinceLast - kTickMs;
    const qint64 cpuUs = threadCpuUs();
    const qint64 cpuInStall = (cpuUs - std::exchange(m_cpuUsAtTick, cpuUs)) / 1000;
    const std::pair<long, long> switches = m_traceStalls ? threadSwitches() : std::pair<long, long>();
    const std::pair<long, long> before = std::exchange(m_switchesAtTick, switches);
    // Stalls count from the first frame on: before it the window is not there to stall, and the
    // UI thread waits while the render thread makes that frame.
    const qint64 shownAt = m_firstFrameAtMs.load();
    const bool shown = shownAt >= 0;
    if (shown && g_sinceStart.elapsed() - sinceLast >= shownAt) {
        m_maxStallMs = std::max(m_maxStallMs, stall);
        m_maxStallCpuMs = std::max(m_maxStallCpuMs, cpuInStall);
    }
    if (m_traceStalls && stall > 16) {
        // The UI thread's own CPU time in the stall, and how often it waited or was preempted: a stall
        // on a loaded machine may be mostly waiting.
        // The monotonic clock's time too, to line the stall up with a profile or another program's record.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "stall %lld ms (%lld ms CPU, %ld waits, %ld preemptions) ending at +%lld ms, monotonic %.3f s%s\n",
                     static_cast<long long>(stall), static_cast<long long>(cpuInStall), switches.first - before.first,
                     switches.second - before.second, static_cast<long long>(g_sinceStart.elapsed()),
                     static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9,
                     shown ? "" : " (before the first frame)");
    }
}

void StartupProbe::report() {
    std::printf("first_frame_epoch_ms=%lld max_ui_stall_ms=%lld rss_mb=%lld ui_cpu_to_first_frame_ms=%lld "
                "max_ui_stall_cpu_ms=%lld loader_cpu_to_first_frame_ms=%lld render_cpu_to_first_frame_ms=%lld "
                "max_render_frame_cpu_ms=%lld\n",
                static_cast<long long>(m_firstFrameEpochMs.load()), static_cast<long long>(m_maxStallMs),
                static_cast<long long>(residentMegabytes()), static_cast<long long>(m_firstFrameCpuMs),
                static_cast<long long>(m_maxStallCpuMs),
                static_cast<long long>(m_threadCpuAtFirstFrame.value(QStringLiteral("QQmlThread"), -1)),
                static_cast<long long>(m_threadCpuAtFirstFrame.value(QStringLiteral("QSGRenderThread"), -1)),
                static_cast<long long>(m_maxRenderFrameCpuUs.load() / 1000));
    std::fflush(stdout);
    QCoreApplication::quit();
}
