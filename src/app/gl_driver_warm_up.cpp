#include "app/gl_driver_warm_up.h"

#include "app/startup_probe.h"

#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QOpenGLContext>

// Xlib's macros (None, Bool, Status...) clash with Qt's names: this file compiles on its own.
#include <GL/glx.h>
#include <X11/Xlib.h>

bool GlDriverWarmUp::applies() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    const QByteArray integration = qgetenv("QT_XCB_GL_INTEGRATION");
    if (!integration.isEmpty() && integration != "xcb_glx") return false;
    const QByteArray backend = qgetenv("QSG_RHI_BACKEND");
    if (!backend.isEmpty() && backend != "opengl" && backend != "gl") return false;
    return qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND");
}

GlDriverWarmUp::GlDriverWarmUp() {
    if (!applies()) return;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display *display = x11 ? x11->display() : nullptr;
    if (!display) return;
    m_thread.reset(QThread::create([display] {
        StartupProbe::step("GL driver loading");
        // For these vendors the platform tests with a window (GLX pixel buffers do not work
        // there), which only the UI thread may make.
        const char *vendor = glXGetClientString(display, GLX_VENDOR);
        if (!vendor || qstrcmp(vendor, "ATI") == 0 || qstrcmp(vendor, "Chromium") == 0) return;
        QOpenGLContext::supportsThreadedOpenGL();
        StartupProbe::step("GL driver loaded");
    }));
    m_thread->setObjectName(QStringLiteral("GL driver warm-up"));
    m_thread->start();
}

void GlDriverWarmUp::whenDone(QObject *context, std::function<void()> done) const {
    auto once = std::make_shared<std::function<void()>>(std::move(done));
    const auto fire = [once] {
        if (const auto f = std::exchange(*once, nullptr)) f();
    };
    if (m_thread) QObject::connect(m_thread.get(), &QThread::finished, context, fire);
    // Finished before the connection, the thread has nothing more to say.
    if (!m_thread || m_thread->isFinished()) QMetaObject::invokeMethod(context, fire, Qt::QueuedConnection);
}

GlDriverWarmUp::~GlDriverWarmUp() {
    if (m_thread) m_thread->wait();
}
