#include "app/startup_probe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtQuick/QQuickWindow>
#include <cstdio>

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

}  // namespace

bool StartupProbe::requested() { return qEnvironmentVariableIsSet("QUILLMERE_STARTUP_PROBE"); }

StartupProbe::StartupProbe(std::chrono::milliseconds settle, QObject *parent) : QObject(parent), m_settle(settle) {
    m_ticker.setTimerType(Qt::PreciseTimer);
    m_ticker.setInterval(kTickMs);
    connect(&m_ticker, &QTimer::timeout, this, &StartupProbe::tick);
    m_sinceTick.start();
    m_ticker.start();
}

void StartupProbe::attach(QQuickWindow *window) {
    connect(window, &QQuickWindow::frameSwapped, this, [this] {
        if (m_firstFrameEpochMs) return;
        m_firstFrameEpochMs = QDateTime::currentMSecsSinceEpoch();
        // Stalls count from the first frame on: before it the window is not there to stall.
        m_maxStallMs = 0;
        m_sinceTick.restart();
        QTimer::singleShot(m_settle, this, &StartupProbe::report);
    });
}

void StartupProbe::tick() { m_maxStallMs = std::max(m_maxStallMs, m_sinceTick.restart() - kTickMs); }

void StartupProbe::report() {
    std::printf("first_frame_epoch_ms=%lld max_ui_stall_ms=%lld rss_mb=%lld\n",
                static_cast<long long>(m_firstFrameEpochMs), static_cast<long long>(m_maxStallMs),
                static_cast<long long>(residentMegabytes()));
    std::fflush(stdout);
    QCoreApplication::quit();
}
