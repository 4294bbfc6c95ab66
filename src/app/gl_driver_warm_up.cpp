#include "app/gl_driver_warm_up.h"

#include <QtCore/QThread>
#include <QtGui/QGuiApplication>

// Xlib's macros (None, Bool, Status...) clash with Qt's names: this file compiles on its own.
#include <GL/glx.h>
#include <X11/Xlib.h>

struct GlDriverWarmUp::Connection {
    Display *display = nullptr;
};

bool GlDriverWarmUp::applies() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
    const QByteArray integration = qgetenv("QT_XCB_GL_INTEGRATION");
    if (!integration.isEmpty() && integration != "xcb_glx") return false;
    const QByteArray backend = qgetenv("QSG_RHI_BACKEND");
    if (!backend.isEmpty() && backend != "opengl" && backend != "gl") return false;
    return qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND");
}

GlDriverWarmUp::GlDriverWarmUp() : m_connection(std::make_unique<Connection>()) {
    if (!applies()) return;
    m_thread.reset(QThread::create([connection = m_connection.get()] {
        connection->display = XOpenDisplay(nullptr);
        if (!connection->display) return;
        int count = 0;
        const int attributes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, 0};
        if (GLXFBConfig *configs =
                glXChooseFBConfig(connection->display, DefaultScreen(connection->display), attributes, &count))
            XFree(configs);
    }));
    m_thread->setObjectName(QStringLiteral("GL driver warm-up"));
    m_thread->start();
}

GlDriverWarmUp::~GlDriverWarmUp() {
    if (m_thread) m_thread->wait();
    // The driver's libraries stay: the render loop's own connection holds them too.
    if (m_connection->display) XCloseDisplay(m_connection->display);
}
