#include "app/startup_window.h"

#include "app/quillmere_app_state.h"
#include "app/startup_probe.h"
#include "application/state/ready_signal.h"
#include "application/state/settings_controller.h"
#include "core/app_theme.h"

#include <QtCore/QTimer>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickWindow>

StartupWindow::StartupWindow(QQmlApplicationEngine &engine, QuillmereAppState &root, QUrl source, Waits waits,
                             QObject *parent)
    : QObject(parent), m_engine(engine), m_root(root), m_source(std::move(source)), m_waits(waits) {}

StartupWindow::~StartupWindow() = default;

void StartupWindow::start() {
    m_engine.setIncubationController(&m_incubation);
    // The making's own load finds these types loaded, or waits only for the rest of them.
    m_preload = std::make_unique<QQmlComponent>(&m_engine, m_source, QQmlComponent::Asynchronous);
    // Queued: the ready signal fires before the settings notify, and the shell (palette, fonts,
    // language) follows the notification.
    connect(&m_root.settingsController()->ready(), &ReadySignal::fired, this, &StartupWindow::make,
            Qt::QueuedConnection);
    QTimer::singleShot(m_waits.make, this, &StartupWindow::make);
    if (m_root.settingsController()->ready().isSet())
        QMetaObject::invokeMethod(this, &StartupWindow::make, Qt::QueuedConnection);
}

bool StartupWindow::ready() const {
    return m_root.settingsController()->ready().isSet() && m_root.todoFiguresShowable();
}

void StartupWindow::make() {
    if (std::exchange(m_made, true)) return;
    emit making();
    // Built hidden whatever the source says: what is built now is drawn first once shown.
    m_engine.setInitialProperties({{QStringLiteral("visible"), false}});
    m_engine.load(m_source);
    m_preload.reset();
    m_window = m_engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(m_engine.rootObjects().first());
    if (!m_window) {
        emit failed();
        return;
    }
    emit made(m_window);
    showWhenReady();
}

void StartupWindow::showWhenReady() {
    const auto show = [this] {
        if (!m_window || m_window->isVisible()) return;
        // The stored palette as it is, not a step of the change from the default one towards it.
        if (m_root.settingsController()->ready().isSet())
            AppTheme::instance()->setPalette(m_root.settingsController()->palette(), false);
        m_window->setVisible(true);
        StartupProbe::step(m_root.todosRestored() ? "window shown" : "window shown before the todos");
    };
    if (ready()) {
        show();
        return;
    }
    // Queued like the window's making: the settings' notification applies the shell first.
    const auto check = [this, show] {
        if (ready()) show();
    };
    connect(&m_root, &QuillmereAppState::todosRestoredChanged, this, check, Qt::QueuedConnection);
    connect(&m_root.settingsController()->ready(), &ReadySignal::fired, this, check, Qt::QueuedConnection);
    QTimer::singleShot(m_waits.show, this, show);
}
