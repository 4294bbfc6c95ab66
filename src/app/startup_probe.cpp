#include "app/startup_probe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtQuick/QQuickWindow>
#include <cstdio>
#include <ctime>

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

// CPU time the calling thread has used: unlike wall-clock time it hardly moves when other
// programs load the machine.
qint64 threadCpuMs() {
    timespec ts{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return -1;
    return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool g_tracing = false;
QElapsedTimer g_sinceStart;

}  // namespace

bool StartupProbe::requested() { return qEnvironmentVariableIsSet("QUILLMERE_STARTUP_PROBE"); }

StartupProbe::StartupProbe(std::chrono::milliseconds settle, QObject *parent)
    : QObject(parent), m_settle(settle), m_traceStalls(qgetenv("QUILLMERE_STARTUP_PROBE") == "trace") {
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &StartupProbe::tick);
    m_sinceTick.start();
    m_ticker.start();
    g_tracing = m_traceStalls;
    g_sinceStart.start();
}

void StartupProbe::step(const char *what) {
    if (!g_tracing) return;
    std::fprintf(stderr, "step %s at +%lld ms\n", what, static_cast<long long>(g_sinceStart.elapsed()));
}

void StartupProbe::attach(QQuickWindow *window) {
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            qint64 none = 0;
            if (m_firstFrameEpochMs.compare_exchange_strong(none, QDateTime::currentMSecsSinceEpoch())) {
                m_firstFrameAtMs = g_sinceStart.elapsed();
                step("first frame (swapped)");
            }
        },
        Qt::DirectConnection);
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        if (std::exchange(m_reported, true)) return;
        m_firstFrameCpuMs = threadCpuMs();
        step("first frame");
        QTimer::singleShot(m_settle, this, &StartupProbe::report);
    });
}

void StartupProbe::tick() {
    const qint64 sinceLast = m_sinceTick.restart();
    const qint64 stall = sinceLast - kTickMs;
    // Stalls count from the first frame on: before it the window is not there to stall, and the
    // UI thread waits while the render thread makes that frame.
    const qint64 shownAt = m_firstFrameAtMs.load();
    const bool shown = shownAt >= 0;
    if (shown && g_sinceStart.elapsed() - sinceLast >= shownAt) m_maxStallMs = std::max(m_maxStallMs, stall);
    if (m_traceStalls && stall > 16) {
        std::fprintf(stderr, "stall %lld ms ending at +%lld ms%s\n", static_cast<long long>(stall),
                     static_cast<long long>(g_sinceStart.elapsed()), shown ? "" : " (before the first frame)");
    }
}

void StartupProbe::report() {
    std::printf("first_frame_epoch_ms=%lld max_ui_stall_ms=%lld rss_mb=%lld ui_cpu_to_first_frame_ms=%lld\n",
                static_cast<long long>(m_firstFrameEpochMs.load()), static_cast<long long>(m_maxStallMs),
                static_cast<long long>(residentMegabytes()), static_cast<long long>(m_firstFrameCpuMs));
    std::fflush(stdout);
    QCoreApplication::quit();
}
